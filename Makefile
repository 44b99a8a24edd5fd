# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, starts the workbench: with a display empty, the
#               sample recording's path printed; without one under Xvfb on the sample, with a
#               screenshot (make run PROGRAM=Name starts that program of the program folder instead)
#               Set-up and configure only look when nothing is missing or changed.
#   make test   installs what is missing, builds, runs a short fuzz session and every test, and
#               says how long the build, the fuzz run and the tests took
#   make bench  optimised gcc build of the benchmarks, then runs them and their numpy/scipy peers,
#               each within a time limit; fails when one fails
# The tests, the fuzz targets and the programs share one build: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, so every source is compiled once; make bench keeps gcc honest.
BUILD      ?= build
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
PROGRAM    ?=
FUZZ_SECONDS ?= 15

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G
# Precompiled headers are cached too when ccache may ignore their time stamps.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: setup configure build programs test unit fuzz run bench clean

setup:
	@bash scripts/setup.sh

configure: setup
	@bash scripts/configure.sh $(BUILD)

# One build at a time in a build folder (make run of several programs at once); a build with
# nothing to do takes a moment.
build: configure
	@flock $(BUILD)/.qex-build.lock cmake --build $(BUILD) -j $(JOBS)

# Only what make run starts: the program folder's deliverables and the sample maker.
programs: configure
	@flock $(BUILD)/.qex-build.lock cmake --build $(BUILD) -j $(JOBS) --target programs

unit: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

fuzz: build
	@bash scripts/run-fuzzers.sh $(BUILD) $(FUZZ_SECONDS)

# The unit tests run last so that their summary (and their time) closes the output.
test: setup
	@bash scripts/test.sh $(BUILD) $(JOBS) $(FUZZ_SECONDS)

run: programs
	@bash scripts/run-program.sh $(BUILD) $(PROGRAM)

bench: setup
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEX_TESTS=OFF >/dev/null
	@bash scripts/run-benchmarks.sh $(BENCH_BUILD) --check
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@bash scripts/run-benchmarks.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
