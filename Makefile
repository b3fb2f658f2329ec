# SPDX-License-Identifier: GPL-3.0-or-later
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure app build run test bench fuzz clean

deps:
	@bash deps/install.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

# The application alone: trying it waits for none of the tests.
app: configure
	cmake --build $(BUILD_DIR) --target brackenfold -j $(JOBS)

# Everything: the application, the tests and what they drive.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: app
	./$(BUILD_DIR)/src/app/brackenfold $(ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS)

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done; true

# Every parser of outside input for FUZZ_INPUTS mutated inputs each, then
# RANDOM_RUNS random rename runs from seed RANDOM_RUN_SEED on, each compared
# with its preview (BF_RANDOM_RUN_SHAPES and BF_RANDOM_RUN_ROOT narrow or move them).
FUZZ_INPUTS ?= 1000000
RANDOM_RUNS ?= 20000
RANDOM_RUN_SEED ?= 1000
fuzz: configure
	cmake --build $(BUILD_DIR) --target fuzzers test_engine -j $(JOBS)
	@for f in $(BUILD_DIR)/bench/fuzz_*; do \
		if [ -f "$$f" ] && [ -x "$$f" ]; then "$$f" $(FUZZ_INPUTS) || exit 1; fi; done
	bash bench/random_runs.sh $(BUILD_DIR)/tests/test_engine $(RANDOM_RUNS) $(RANDOM_RUN_SEED) $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
