# Entry points for developers and CI.
#   make test    install the test dependencies, build the four presets
#                (linux-x64, linux-i386, windows-x86, windows-x64) and run
#                every check
#   make demo    build the x86-64 library and show it at work
#   make fuzz    run the fuzz targets, FUZZ_SECONDS each (default 600)
#   make bench   run the benchmarks
#   make python  build the x86-64 library and the Python wheel around it
#                (build/python/zelkimageutils-VERSION-py3-none-linux_x86_64.whl)
#   make clean   remove every build
JOBS ?= $(shell nproc)
DEMO_BUILD := build/linux-x64

PYTHON ?= /usr/bin/python3

.PHONY: test demo bench fuzz python clean

test:
	bash tools/install-deps.sh test
	ZELK_JOBS=$(JOBS) bash tools/run-tests.sh

demo:
	bash tools/install-deps.sh demo
	cmake --preset linux-x64
	cmake --build --preset linux-x64 -j $(JOBS)
	bash tools/demo.sh $(DEMO_BUILD)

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
