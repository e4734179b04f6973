# Two commands do everything on a fresh clone:
#   make demo   installs what the build needs, builds the tools and runs them
#               on the bundled examples
#   make test   the same, then runs every test
# Each goal first runs scripts/prereqs.sh with its own package list: as root
# on Debian it installs what is missing, otherwise it prints the apt-get line.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DEMO := $(BUILD)/demo
PREREQS := scripts/prereqs.sh
MAKEFLAGS += --no-print-directory
# STRICT=1: stricter warnings, each one an error (cmake -DKV_STRICT=ON).
STRICT ?= 0
STRICT_ARGS = -DKV_STRICT=$(if $(filter 1 ON on yes,$(STRICT)),ON,OFF)

.PHONY: all build test test-strict sanitize fuzz fuzz-smoke man-lint package package-check \
        ci fresh-check demo install uninstall clean bench format format-check tidy \
        windows test-windows

all: build

# $(call cmake_build,DIR,CMAKE-ARGUMENTS): configure DIR and build it.
define cmake_build
mkdir -p $(1) && cmake -S . -B $(1) $(2) >$(1)/configure.log 2>&1 || { cat $(1)/configure.log; exit 1; }
cmake --build $(1) -j $(JOBS)
endef

build:
	@$(PREREQS) build
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release)

test:
	@$(PREREQS) test
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(STRICT_ARGS))
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300 --output-junit ctest.xml
	@scripts/skipped-tests.sh $(BUILD)

# The suite built as CI builds it: stricter warnings, each one an error.
test-strict:
	@$(MAKE) test BUILD=$(BUILD)-strict STRICT=1

# The Windows programs, cross-compiled with MinGW-w64 in $(WINDOWS_BUILD):
# bookvert.exe, mapforge.exe, tabflip.exe and a zip of them with the README
# and the manual pages as text.
WINDOWS_BUILD ?= $(BUILD)-windows
windows:
	@$(PREREQS) windows docs
	@$(call cmake_build,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DKV_STRICT=ON)
	@ls $(WINDOWS_BUILD)/*.zip

# The black-box tests again, the same tables, against the Windows programs
# under Wine; the native test programs are built in $(BUILD)-wine-tests.
test-windows: windows
	@$(PREREQS) test
	@$(call cmake_build,$(BUILD)-wine-tests,-DCMAKE_BUILD_TYPE=Release)
	tests/windows/run_tests.sh $(BUILD)-wine-tests $(WINDOWS_BUILD) -j $(JOBS) --timeout 300

# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails the test that caused it.
sanitize:
	@$(PREREQS) sanitize
	@$(call cmake_build,$(BUILD)-asan,-DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON)
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) --timeout 300 --output-junit ctest.xml
	@scripts/skipped-tests.sh $(BUILD)-asan

# libFuzzer targets (clang); fuzz-smoke runs all six at once, FUZZ_SECONDS
# each (default 60).
fuzz:
	@$(PREREQS) fuzz
	@$(call cmake_build,$(BUILD)-fuzz,-DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF)

fuzz-smoke: fuzz
	fuzz/smoke.sh $(BUILD)-fuzz

# The manual pages: no groff warning (-ww) and no mandoc lint message.
man-lint:
	@$(PREREQS) docs
	sh tests/man_pages_test.sh --require-all man/*.1

# The Debian package in $(BUILD)/package/, then checked by lintian: an error
# or warning tag fails (the info tags HACKING.md lists are expected).
package:
	@$(PREREQS) package
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	rm -rf $(BUILD)/package
	cpack -G DEB -B $(BUILD)/package --config $(BUILD)/CPackConfig.cmake >$(BUILD)/cpack.log 2>&1 || \
	  { cat $(BUILD)/cpack.log; exit 1; }
	@ls $(BUILD)/package/*.deb

package-check: package
	@echo "lintian -E --pedantic -I $(BUILD)/package/*.deb"
	@lintian -E --pedantic -I --fail-on error,warning $(BUILD)/package/*.deb >$(BUILD)/lintian.log 2>&1; \
	  status=$$?; grep -v '^running with root privileges' $(BUILD)/lintian.log; exit $$status

# Everything CI runs (.ci/run), stages side by side, each in its own build
# directory; scripts/ci.sh prints each stage's time and the log of a failed
# one. CI_PREREQS are the package lists it needs.
CI_PREREQS = test sanitize fuzz docs package format tidy windows
CI_STAGES = format-check test-strict sanitize fuzz-smoke man-lint package-check tidy test-windows
# Stages still to come, added here with their package lists in CI_PREREQS.
CI_EXTRA =
ci:
	@$(PREREQS) $(CI_PREREQS)
	@scripts/ci.sh $(CI_STAGES) $(CI_EXTRA)

# `make demo` and `make test` in a fresh minimal Debian 12 (debootstrap,
# root only, a minute or two); not part of ci.
fresh-check:
	scripts/fresh-check.sh

# Listings and names are in code page 866; iconv shows them on a UTF-8 terminal.
demo:
	@$(PREREQS) demo
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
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

# Times each conversion against cp+sync, cat and dd on inputs it makes itself
# (a few minutes; up to three times the largest size in $(BUILD)/bench-work,
# the 50 MB inputs in /dev/shm); not part of test or ci. BENCH_SIZES=5,50
# leaves out the 500 MB run on the disk.
BENCH_SIZES ?= 50,500
BENCH_RUNS ?= 9
bench:
	@$(PREREQS) build
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DKV_BENCH_SIZES=$(BENCH_SIZES) -DKV_BENCH_RUNS=$(BENCH_RUNS))
	cmake --build $(BUILD) --target bench

# Into $(DESTDIR)$(PREFIX). The files it wrote, DESTDIR included, are
# listed in $(BUILD)/installed-files.txt for uninstall.
install:
	@$(PREREQS) build
	@$(call cmake_build,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@awk -v destdir="$(DESTDIR)" '{ print destdir $$0 }' $(BUILD)/install_manifest.txt \
	  >$(BUILD)/installed-files.txt

# Removes exactly the files the last install wrote (and the package's own
# documentation directory once it is empty).
uninstall:
	@test -f $(BUILD)/installed-files.txt || \
	  { echo "nothing to uninstall: no $(BUILD)/installed-files.txt"; exit 1; }
	@while IFS= read -r file; do \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "-- Removed: $$file"; fi; \
	  case $$file in */doc/korvane-tools/*) rmdir "$${file%/*}" 2>/dev/null || true ;; esac; \
	done <$(BUILD)/installed-files.txt
	@rm -f $(BUILD)/installed-files.txt

# The sources in the repository's clang-format style (.clang-format).
SOURCES = $(shell git ls-files '*.cc' '*.h' 2>/dev/null)
format:
	@$(PREREQS) format
	clang-format -i $(SOURCES)
format-check:
	@$(PREREQS) format
	@clang-format --dry-run --Werror $(SOURCES) && echo "format-check: clean"

# clang-tidy (.clang-tidy) over every source the build compiles.
TIDY_FILES = $(CURDIR)/(common|phonebook|contacts|xlt|tests|bench|examples|fuzz)/.*\.cc$$
tidy:
	@$(PREREQS) tidy
	cmake -S . -B $(BUILD)-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
	run-clang-tidy -p $(BUILD)-tidy -quiet -j $(JOBS) '$(TIDY_FILES)'

clean:
	rm -rf $(BUILD) $(BUILD)-strict $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-tidy build-ci \
	  $(BUILD)-windows $(BUILD)-wine-tests
