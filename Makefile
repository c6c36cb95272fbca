# Set-up, build, tests and demo of the suite. `make demo` and `make test`
# install whatever Debian packages are missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench format clean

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

bench: build
	bench/run.sh $(BUILD)

format:
	find common terrain bitrelief reliefbench vistaglide worldtuner routely bandloom bench \
	  \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) demo-out
