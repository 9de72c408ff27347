# Two commands do all set-up on a fresh Debian 12 machine:
#   make run    install what is missing, build the programs optimised, write the demo data, run the game
#               as a player starts it (headless: a scripted road through the menus to a short race)
#   make test   install what is missing, build with ASan+UBSan, run every test
# Further: make run-dev (the developer race of the demo map), make level-view (the demo level),
# make setup (the setup program's launcher, dksetup -startup: its Play button starts the game),
# make fuzz (FUZZ_SECONDS=60 per target), make bench, make clean.

JOBS          ?= $(shell nproc)
BUILD_TEST    ?= build/test
BUILD_RUN     ?= build/release
BUILD_FUZZ    ?= build/fuzz
FUZZ_SECONDS  ?= 60
CMAKE_GEN     := -G Ninja

.PHONY: all deps test run run-dev level-view setup release fuzz bench clean

all: run

deps:
	@./scripts/install-deps.sh

# One clang tree holds the tests and the fuzz targets: the tree is compiled
# once for both; CTest runs every test and a short pass of each fuzz target.
test: deps
	cmake -S . -B $(BUILD_TEST) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DDROVAK_SANITIZE=ON -DDROVAK_WERROR=ON \
	  -DDROVAK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

# The release tree builds the programs and the demo data only; `make bench`
# adds the benchmarks to the same tree, `make test` builds the tests elsewhere.
release: deps
	@# A tree configured for running re-configures itself when a CMake file changes.
	@grep -qsx 'CMAKE_BUILD_TYPE:STRING=Release' $(BUILD_RUN)/CMakeCache.txt && \
	  grep -qsx 'DROVAK_BENCH:BOOL=OFF' $(BUILD_RUN)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD_RUN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DDROVAK_TESTS=OFF -DDROVAK_BENCH=OFF
	cmake --build $(BUILD_RUN) -j $(JOBS)

run: release
	./scripts/run-game.sh $(BUILD_RUN)

run-dev: release
	./scripts/run-game.sh $(BUILD_RUN) --dev

level-view: release
	./scripts/run-game.sh $(BUILD_RUN) --level-view

setup: release
	./scripts/run-game.sh $(BUILD_RUN) --setup

fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DDROVAK_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target drovak_fuzz_all
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(BUILD_FUZZ) --output-on-failure -j $(JOBS) --timeout $$(( $(FUZZ_SECONDS) * 2 + 120 ))

bench: deps
	cmake -S . -B $(BUILD_RUN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DDROVAK_TESTS=OFF -DDROVAK_BENCH=ON
	cmake --build $(BUILD_RUN) -j $(JOBS)
	./scripts/run-benches.sh $(BUILD_RUN)

clean:
	rm -rf build
