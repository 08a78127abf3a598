# The two commands a player or packager needs are `make run` and `make test`;
# the other targets are the steps they are made of.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build/sanitize
CMAKE_FLAGS  ?=
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build build-sanitize demo run test test-sanitize fuzz bench clean

all: build

deps:
	bash scripts/fetch_deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DQLN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

demo: build
	bash scripts/make_demo.sh $(BUILD_DIR)

run: demo
	$(BUILD_DIR)/demo/QuillonLauncher

# Every test, first on the normal build, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a bounded fuzzing run of the disc image reader.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize
	$(MAKE) fuzz

test-sanitize: build-sanitize
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

fuzz: deps
	bash scripts/fuzz_setup.sh

bench: build
	bash scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
