# Entry points for developers and CI.
#   make test    install the test dependencies, build the three presets
#                (linux-x64, linux-i386, windows-x86) and run every check
#   make demo    build the x86-64 library and show it at work
#   make bench   run the benchmarks
#   make clean   remove every build
JOBS ?= $(shell nproc)
DEMO_BUILD := build/linux-x64

.PHONY: test demo bench clean

test:
	bash tools/install-deps.sh test
	ZELK_JOBS=$(JOBS) bash tools/run-tests.sh

demo:
	bash tools/install-deps.sh demo
	cmake --preset linux-x64
	cmake --build --preset linux-x64 -j $(JOBS)
	@if [ -f tools/demo.sh ]; then \
	  bash tools/demo.sh $(DEMO_BUILD); \
	else \
	  g++ -std=c++17 -O2 -Iinclude -Isrc tools/version_and_tier.cpp \
	    $(DEMO_BUILD)/libzelk_engine.a -L$(DEMO_BUILD) -lZelkImageUtils \
	    -Wl,-rpath,$(CURDIR)/$(DEMO_BUILD) -o $(DEMO_BUILD)/version_and_tier && \
	  $(DEMO_BUILD)/version_and_tier; \
	fi

bench:
	bash bench/run.sh

clean:
	rm -rf build
