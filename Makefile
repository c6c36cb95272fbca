# Set-up, build, tests and demo of the suite. `make demo` and `make test`
# install whatever Debian packages are missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build test test-sanitize fuzz fuzz-run demo screenshots bench format clean install package

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests' virtual display. -noreset: by default Xvfb resets when its last
# client leaves, and a test that connects in that moment (tests start and end
# side by side under ctest -j) is refused the display.
XVFB_ARGS = -screen 0 1280x1024x24 -noreset

test: deps
	$(MAKE) build
	cd $(BUILD) && xvfb-run -a -s "$(XVFB_ARGS)" ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of its own; the first report ends the test that made it.
SAN_BUILD ?= build-sanitize
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
CCACHE := $(shell command -v ccache 2>/dev/null)
SAN_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

$(SAN_BUILD)/build.ninja:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_BUILD_BENCH=OFF \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) \
	  -DCMAKE_CXX_FLAGS="$(SAN_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SAN_FLAGS)"

test-sanitize: deps
	$(MAKE) $(SAN_BUILD)/build.ninja
	$(SAN_ENV) cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) xvfb-run -a -s "$(XVFB_ARGS)" \
	  ctest --output-on-failure -j $(JOBS) --timeout 1200

# libFuzzer targets for every reader (clang, address and undefined-behaviour
# sanitizers) in a build folder of their own; `make fuzz-run SECONDS=N` runs
# each for N seconds and prints a table (fuzz/run.sh).
FUZZ_BUILD ?= build-fuzz
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SECONDS ?= 60

$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) \
	  -DSUITE_BUILD_TESTS=OFF -DSUITE_BUILD_BENCH=OFF -DSUITE_BUILD_FUZZ=ON -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON

fuzz:
	@scripts/deps.sh fuzz
	$(MAKE) $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)

fuzz-run: fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(SECONDS)

demo: deps
	$(MAKE) build
	demo/run.sh $(BUILD)/bin

# Pictures of the windows: vistaglide's on the demo project (demo-out/screenshots/), and the main
# window of every window program on the demo data (docs/screenshots/, shown in the README).
screenshots: deps
	$(MAKE) build
	demo/screenshots.sh $(BUILD)/bin
	demo/window-shots.sh $(BUILD)/bin

# Installs under PREFIX; DESTDIR, when set, is put in front of every path (for staging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built into $(BUILD)/, and what it holds; then lintian and the AppStream
# validator on it (errors fail, the warnings left are explained in packaging/README.md).
package: deps
	$(MAKE) build
	rm -f $(BUILD)/landscape-toolkit_*.deb
	cd $(BUILD) && cpack -G DEB
	dpkg-deb -c $(BUILD)/landscape-toolkit_*.deb
	lintian --fail-on error $(BUILD)/landscape-toolkit_*.deb
	packaging/tests/check_appstream.sh $(BUILD)/landscape-toolkit_*.deb

bench: build
	bench/run.sh $(BUILD)

format:
	scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) demo-out
