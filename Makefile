# The two commands of the README: `make run` and `make test`. Each first
# installs the Debian packages this machine lacks (tools/install-deps), then
# builds quietly: the build's output is shown only when it fails.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# What tools/install-deps installs for the goal: run, test or ci.
DEPS ?= run

SANITIZE_BUILD = build-sanitize
SANITIZE_OPTIONS = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build run test sanitize install package clean

all: build

test sanitize: DEPS = test
# `make run` builds the programs only; the rest builds everything.
run: TARGET = --target programs
run: TESTS = OFF
TESTS ?= ON

build:
	@tools/install-deps $(DEPS)
	@mkdir -p $(BUILD)
	@echo "Building PETALYX in $(BUILD)/ ..."
	@if ! { cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPETALYX_TESTS=$(TESTS) $(CMAKE_EXTRA) && \
	        cmake --build $(BUILD) -j $(JOBS) $(TARGET); } >$(BUILD)/build.log 2>&1; then \
	    cat $(BUILD)/build.log; echo "The build failed (the output above is in $(BUILD)/build.log)."; \
	    exit 1; \
	fi

# Ctrl+C ends PETALYX with status 130: that is the user's choice, not an error.
run: build
	@mkdir -p shop
	@cd shop && { $(abspath $(BUILD))/bin/petalyx || [ $$? -eq 130 ]; }

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit and screen tests built with AddressSanitizer and UBSan.
sanitize:
	@$(MAKE) --no-print-directory build DEPS=test BUILD=$(SANITIZE_BUILD) BUILD_TYPE=Debug \
	    CMAKE_EXTRA="-DPETALYX_SANITIZE=ON $(CMAKE_EXTRA)"
	@cd $(SANITIZE_BUILD) && $(SANITIZE_OPTIONS) ctest --output-on-failure -j $(JOBS) -LE e2e

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
