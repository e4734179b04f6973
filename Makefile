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
	@# tabflip reverses the table that mapforge made, when there is one.
	@if [ -f $(DEMO)/win866.xlt ]; then \
	  echo "--- tabflip win866.xlt 866win.xlt ---"; \
	  cd $(DEMO) && ../xlt/tabflip win866.xlt 866win.xlt && \
	  echo "--- $(DEMO)/866win.xlt: (code, replacement) pairs in hex ---" && \
	  od -An -tx1 -v -w16 866win.xlt; \
	else \
	  echo "--- no $(DEMO)/win866.xlt for tabflip to reverse ---"; \
	fi

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
