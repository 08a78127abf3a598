# The two commands a player or packager needs are `make run` and `make test`;
# the other targets are the steps they are made of.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build/sanitize
THREADS_DIR  ?= build/threads
CMAKE_FLAGS  ?=
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
# `make build` and `make run` install only the packages that building and running
# need; the targets that test, fuzz or measure also install the tests' packages
# (WITH_TESTS=1 does it for any target). The tests are built when those packages
# are installed.
WITH_TESTS   ?= 0
test test-sanitize build-sanitize test-threads build-threads fuzz fuzz-long bench: WITH_TESTS = 1

.PHONY: all deps build release build-sanitize build-threads demo run test test-sanitize test-threads fuzz fuzz-long bench clean

all: build

deps:
	bash scripts/fetch_deps.sh $(if $(filter 1,$(WITH_TESTS)),--with-tests)

build: deps
	cmake -S . -B $(BUILD_DIR) \
	  -DQLN_BUILD_TESTS=$$(bash scripts/fetch_deps.sh --tests-installed && echo ON || echo OFF) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DQLN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

demo: build
	bash scripts/make_demo.sh $(BUILD_DIR)

run: demo
	$(BUILD_DIR)/demo/QuillonLauncher

# Every test, first on the normal build, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests of everything but the window under
# ThreadSanitizer, then a bounded fuzzing run of every reader of outside text.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize
	$(MAKE) test-threads
	$(MAKE) fuzz

test-sanitize: build-sanitize
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The logic, qln_setup and their threads, without the window (whose GL and X
# libraries are not built for ThreadSanitizer).
build-threads: deps
	cmake -S . -B $(THREADS_DIR) -DQLN_TSAN=ON -DQLN_BUILD_LAUNCHER=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(THREADS_DIR) -j $(JOBS)

# ThreadSanitizer needs a memory layout that the kernel's widest address randomisation
# can break, so the tests run without it where the system lets us turn it off.
test-threads: build-threads
	if setarch "$$(uname -m)" -R true 2>/dev/null; then norandom="setarch $$(uname -m) -R"; else norandom=; fi; \
	  $$norandom ctest --test-dir $(THREADS_DIR) --output-on-failure -j $(JOBS)

# Every fuzz target (tests/fuzz) on one job: the disc image reader for a minute,
# the other readers for 10 s each (FUZZ_SECONDS and FUZZ_PARSER_SECONDS change
# them). fuzz-long runs each for a million executions and prints the counts.
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz.sh

fuzz-long: deps
	JOBS=$(JOBS) bash scripts/fuzz.sh --long

bench: build
	bash scripts/bench.sh $(BUILD_DIR)

# A signed release in build/release (scripts/make_release.sh, whose options these
# variables carry: VERSION KEY PUBKEY FROM_BUILD LAUNCHER PIPELINE ONLINE_SERVICES
# BASE_URL OUT).
release: deps
	bash scripts/make_release.sh $(if $(VERSION),--version "$(VERSION)") $(if $(KEY),--key "$(KEY)") \
	  $(if $(PUBKEY),--pubkey "$(PUBKEY)") $(if $(FROM_BUILD),--from-build "$(FROM_BUILD)") \
	  $(if $(LAUNCHER),--launcher "$(LAUNCHER)") $(if $(PIPELINE),--pipeline "$(PIPELINE)") \
	  $(if $(ONLINE_SERVICES),--online-services "$(ONLINE_SERVICES)") \
	  $(if $(BASE_URL),--base-url "$(BASE_URL)") $(if $(OUT),--out "$(OUT)")

clean:
	rm -rf $(BUILD_DIR)
