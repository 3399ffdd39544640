# Entry points for developers and CI.
#   make test    install the test dependencies, then build and check every
#                preset (tools/run-tests.sh): the four builds, the coverage
#                gate and the two sanitizer builds
#   make demo    build the x86-64 library and show it at work
#   make package the Debian packages, the Windows zips and the source
#                archive, in build/packages
#   make docs    the API reference, build/linux-x64/docs/html/index.html
#   make fuzz    run the fuzz targets, FUZZ_SECONDS each (default 600)
#   make bench   run the benchmarks
#   make python  build the x86-64 library and the Python wheel around it
#                (build/python/zelkimageutils-VERSION-py3-none-linux_x86_64.whl)
#   make clean   remove every build
JOBS ?= $(shell nproc)
DEMO_BUILD := build/linux-x64

PYTHON ?= /usr/bin/python3

.PHONY: test demo package docs bench fuzz python clean

test:
	bash tools/install-deps.sh test
	ZELK_JOBS=$(JOBS) bash tools/run-tests.sh

demo:
	bash tools/install-deps.sh demo
	cmake --preset linux-x64
	cmake --build --preset linux-x64 -j $(JOBS)
	bash tools/demo.sh $(DEMO_BUILD)

package:
	bash tools/install-deps.sh test
	ZELK_JOBS=$(JOBS) bash tools/package.sh

docs:
	bash tools/install-deps.sh docs
	cmake --preset linux-x64
	cmake --build --preset linux-x64 --target zelk_docs
	@echo "API reference: $(DEMO_BUILD)/docs/html/index.html"

fuzz:
	bash tools/install-deps.sh test
	mkdir -p build/logs
	ZELK_JOBS=$(JOBS) bash tools/run-fuzz.sh

bench:
	bash bench/run.sh

python:
	bash tools/install-deps.sh python
	cmake --preset linux-x64
	cmake --build --preset linux-x64 --target ZelkImageUtils -j $(JOBS)
	$(PYTHON) python/build_wheel.py build/linux-x64/libZelkImageUtils.so build/python

clean:
	rm -rf build
