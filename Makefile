# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
DRIVE ?=
RELEASE_DIR := build/release
DEBUG_DIR := build/debug

.PHONY: run test deps build-release build-debug bench fuzz clean

deps:
	@bash scripts/install-deps

# Everything `cmake --install $(RELEASE_DIR)` copies: the program, its icon (the benchmarks are
# built only by `make bench`).
build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSECTORIX_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Starts the program in its window: on the built-in demo drive, or on DRIVE=/dev/fd0 (or a file;
# the path is passed as one word, blanks and quotes included).
run: build-release
	./$(RELEASE_DIR)/sectorix $(if $(value DRIVE),'$(subst ','\'',$(value DRIVE))',--demo)

build-debug: deps
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSECTORIX_SANITIZE=ON \
	  -DSECTORIX_WERROR=ON
	cmake --build $(DEBUG_DIR) -j $(JOBS)

# Builds Debug with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
test: build-debug
	cd $(DEBUG_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)

# Benchmarks (never part of the tests): writes docs/performance.md.
bench: build-release
	bash bench/run

# Long fuzzing runs (30 minutes a target by default; FUZZ_SECONDS=N to change).
fuzz: deps
	bash fuzz/run-long

clean:
	rm -rf build
