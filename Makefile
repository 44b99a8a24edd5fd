# The two commands of the README, and a few more for developers.
#   make run    installs what is missing, builds, starts the workbench: with a display empty, the
#               sample recording's path printed; without one under Xvfb on the sample, with a
#               screenshot (make run PROGRAM=Name starts that program of the program folder instead)
#               Set-up and configure only look when nothing is missing or changed.
#   make test   installs what is missing, builds, runs a fuzz session of about FUZZ_SECONDS and every
#               test with the gcc pass beside them, and says how long each step took
#   make bench  optimised gcc build of the benchmarks, then runs them and their numpy/scipy peers,
#               each within a time limit; fails when one fails
#   make install  installs the optimised programs under PREFIX (default /usr/local)
#   make deb      builds a Debian package of the optimised programs
# Two build folders. build/: the tests, the fuzz targets and their programs, from one clang build
# with AddressSanitizer and UndefinedBehaviorSanitizer. build-release/: the optimised gcc build
# (CMake's Release type, no sanitizers) that users run: make run, make bench, make install and
# make deb all build it, so gcc sees the code too.
BUILD      ?= build
RELEASE    ?= build-release
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
PROGRAM    ?=
# The fuzz session's whole length: each target gets an equal share of it on every processor.
FUZZ_SECONDS ?= 120

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G
# Precompiled headers are cached too when ccache may ignore their time stamps.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: setup configure configure-release build programs test unit fuzz run bench install uninstall deb clean

setup:
	@bash scripts/setup.sh

configure: setup
	@bash scripts/configure.sh $(BUILD)

configure-release: setup
	@bash scripts/configure.sh $(RELEASE) release

# One build at a time in a build folder (make run of several programs at once); a build with
# nothing to do takes a moment.
build: configure
	@flock $(BUILD)/.qex-build.lock cmake --build $(BUILD) -j $(JOBS)

# Only what make run starts: the optimised program folder's deliverables and the sample maker.
programs: configure-release
	@flock $(RELEASE)/.qex-build.lock cmake --build $(RELEASE) -j $(JOBS) --target programs

unit: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

fuzz: build
	@bash scripts/run-fuzzers.sh $(BUILD) $(FUZZ_SECONDS)

# The unit tests run last, the gcc pass beside them; its verdict and the times of every step close
# the output.
test: setup
	@bash scripts/test.sh $(BUILD) $(JOBS) $(FUZZ_SECONDS)

run: programs
	@bash scripts/run-program.sh $(RELEASE) $(PROGRAM)

bench: configure-release
	@bash scripts/run-benchmarks.sh $(RELEASE) --check
	@flock $(RELEASE)/.qex-build.lock cmake --build $(RELEASE) -j $(JOBS)
	@bash scripts/run-benchmarks.sh $(RELEASE)

# DESTDIR is honoured as cmake --install honours it (staged installs, packages). The MIME and
# desktop databases of the prefix are brought up to date, so a file manager knows the new types.
install: programs
	@cmake --install $(RELEASE) --prefix "$(PREFIX)"
	@cp $(RELEASE)/install_manifest.txt $(RELEASE)/make-install-manifest.txt
	@echo "$(DESTDIR)$(PREFIX)" >$(RELEASE)/make-install-prefix.txt
	@if [ -z "$(DESTDIR)" ]; then update-mime-database "$(PREFIX)/share/mime" 2>/dev/null || true; \
	  update-desktop-database "$(PREFIX)/share/applications" 2>/dev/null || true; fi

uninstall:
	@bash scripts/uninstall.sh $(RELEASE) "$(PREFIX)"

deb: programs
	@bash scripts/make-deb.sh $(RELEASE)

clean:
	rm -rf $(BUILD) $(RELEASE)
