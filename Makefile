# Two commands do everything on a fresh clone:
#   make demo   builds the tools and runs them on the bundled examples
#   make test   builds the tools and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO := $(BUILD)/demo

.PHONY: all build test demo install clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Listings and names are in code page 866; iconv shows them on a UTF-8 terminal.
demo: build
	rm -rf $(DEMO) && mkdir -p $(DEMO)
	cp examples/kv.phn $(DEMO)/
	cd $(DEMO) && ../phonebook/bookvert kv.phn | iconv -f CP866 -t UTF-8
	@echo "--- head of $(DEMO)/kvphn.lst ---"
	@head -n 24 $(DEMO)/kvphn.lst | iconv -f CP866 -t UTF-8 | tr -d '\r'
	cp examples/xlat866.bin $(DEMO)/
	cd $(DEMO) && ../xlt/mapforge xlat866.bin
	@echo "--- $(DEMO)/win866.xlt: pairs of code and replacement, in hex ---"
	@od -An -tx1 -w16 $(DEMO)/win866.xlt

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
