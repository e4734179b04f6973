# Two commands do everything on a fresh clone:
#   make demo   builds the tools and runs them on the bundled examples
#   make test   builds the tools and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO := $(BUILD)/demo

.PHONY: all build test sanitize fuzz fuzz-smoke ci demo install clean bench format format-check \
	windows test-windows

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Windows programs, cross-compiled with MinGW-w64 in $(WINDOWS_BUILD):
# bookvert.exe, mapforge.exe, tabflip.exe and a zip of them with the README
# and the manual pages as text.
WINDOWS_BUILD ?= build-windows
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The black-box tests again, against the Windows programs under Wine.
test-windows: build windows
	tests/test_windows.sh $(BUILD) $(WINDOWS_BUILD) -j $(JOBS)

# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails the test that caused it.
sanitize:
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

# libFuzzer targets (clang); FUZZ_SECONDS per target, default 60.
fuzz:
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)

fuzz-smoke: fuzz
	fuzz/smoke.sh $(BUILD)-fuzz

# Everything CI runs.
ci: test sanitize fuzz-smoke

# Listings and names are in code page 866; iconv shows them on a UTF-8 terminal.
demo: build
	rm -rf $(DEMO) && mkdir -p $(DEMO)
	cp examples/kv.phn $(DEMO)/
	cd $(DEMO) && ../phonebook/bookvert kv.phn | iconv -f CP866 -t UTF-8
	@echo "--- head of $(DEMO)/kvphn.lst ---"
	@head -n 24 $(DEMO)/kvphn.lst | iconv -f CP866 -t UTF-8 | tr -d '\r'
	@# Compile the listing back: the protected directory returns without its
	@# password and entries, everything else byte for byte.
	cd $(DEMO) && ../phonebook/bookvert -R kvphn.lst compiled.phn | iconv -f CP866 -t UTF-8
	cp examples/xlat866.bin $(DEMO)/
	cd $(DEMO) && ../xlt/mapforge xlat866.bin
	@echo "--- $(DEMO)/win866.xlt: pairs of code and replacement, in hex ---"
	@od -An -tx1 -w16 $(DEMO)/win866.xlt
	cd $(DEMO) && ../xlt/tabflip win866.xlt 866win.xlt
	@echo "--- $(DEMO)/866win.xlt: the reversed table, in hex ---"
	@od -An -tx1 -v -w16 $(DEMO)/866win.xlt

# Times each conversion against cp on large inputs it makes itself (some
# minutes, some hundreds of MB in $(BUILD)/bench-work); not part of test or ci.
bench: build
	cmake --build $(BUILD) --target bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The sources in the repository's clang-format style (.clang-format).
SOURCES = $(shell git ls-files '*.cc' '*.h' 2>/dev/null)
format:
	clang-format -i $(SOURCES)
format-check:
	clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf $(BUILD)
