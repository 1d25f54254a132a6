# The two commands of the README: `make run` and `make test`. Both set up what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build test-build sanitize fuzz bench install clean deps-run deps-test deps-fuzz

deps-run:
	@scripts/setup-deps.sh run
deps-test:
	@scripts/setup-deps.sh test
deps-fuzz:
	@scripts/setup-deps.sh fuzz

# Configuring again is quick and picks up libraries installed since the last time.
build: deps-run
	cmake --preset default >/dev/null
	cmake --build --preset default --target tallymoor tallymoor-exact -j $(JOBS)

run: build
	./build/tallymoor

test-build: deps-test
	cmake --preset default -DTALLYMOOR_REQUIRE_ALL=ON >/dev/null
	cmake --build --preset default -j $(JOBS)

test: test-build
	ctest --preset default -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, halting on the first finding.
sanitize: deps-test
	cmake --preset sanitize -DTALLYMOOR_REQUIRE_ALL=ON >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# libFuzzer targets, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	@[ -f build-fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: deps-test
	cmake --preset release -DTALLYMOOR_REQUIRE_ALL=ON >/dev/null
	cmake --build --preset release --target tallymoor_bench -j $(JOBS)
	./build-release/tallymoor_bench

install: build
	cmake --install build

clean:
	rm -rf build build-sanitize build-fuzz build-release
