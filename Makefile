# Set-up, build, tests and demo of the suite. `make demo` and `make test`
# install whatever Debian packages are missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build test demo screenshots bench format clean install package

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS) --timeout 600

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

# The Debian package, built into $(BUILD)/, and what it holds.
package: deps
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB
	dpkg-deb -c $(BUILD)/landscape-toolkit_*.deb

bench: build
	bench/run.sh $(BUILD)

format:
	find common terrain bitrelief reliefbench vistaglide worldtuner routely bandloom bench \
	  \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) demo-out
