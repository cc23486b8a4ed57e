# Convenience front door to the CMake builds.
#   make bench   build the 64-bit engine and run its short benchmark
#   make signature  print the benchmark's node count as "Bench: N" (tests/data/bench-signature
#                holds the expected figure; make test fails when they differ)
#   make check-format  fail on a source clang-format 14 would lay out differently (make test
#                runs it first)
#   make test    build the 64-bit, 32-bit and sanitizer forms with their tests and run
#                every test (the thread-sanitizer form runs only the tests of parallel
#                searches); the one target that needs GoogleTest
#   make build   build the 64-bit engine only (build/varnic)
#   make install install build/varnic as $(PREFIX)/bin/varnic and its manual page as
#                $(PREFIX)/share/man/man6/varnic.6 (PREFIX=/usr/local; DESTDIR is honoured)
#   make deb     the Debian package build/package/varnic_<version>_<arch>.deb (CPack):
#                the engine in /usr/games, its manual page, changelog and copyright file
#   make build32 build the 32-bit engine only (build32/varnic)
#   make native  build the 64-bit engine tuned for this machine (build-native/varnic)
#   make pgo     profile-guided 64-bit engine, trained on the benchmark (build-pgo/varnic)
#   make EXE=name  the optimised 64-bit engine at ./name, built with nothing but the
#                compiler and CMake (CXX=... picks the compiler); the form testing
#                frameworks build
# JOBS sets the build and test parallelism (default: all processors).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CPACK ?= cpack
# Ninja where it is installed, else CMake's Makefiles: the engine itself needs
# nothing but the compiler and CMake.
GENERATOR ?= $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
PREFIX ?= /usr/local

BUILD := build
BUILD32 := build32
BUILD_ASAN := build-asan
BUILD_TSAN := build-tsan
BUILD_NATIVE := build-native
BUILD_PGO := build-pgo
PGO_DATA := $(abspath $(BUILD_PGO))-data
VARNIC32 := $(abspath $(BUILD32))/varnic

.PHONY: all exe build build32 build-asan build-tsan native pgo bench signature install deb test test64 test-asan test-tsan check-format clean

ifeq ($(EXE),)
all: build
else
all: exe
endif

# Makefiles rather than Ninja, and no tests, so only the compiler and CMake are
# needed. A compiler named on the command line or in the environment is handed to
# CMake; the build directory remembers it.
BUILD_EXE := build-exe
ifneq ($(filter command line environment,$(origin CXX)),)
EXE_CXX := -DCMAKE_CXX_COMPILER=$(CXX)
endif

exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=<name>"; exit 2; }
	$(CMAKE) -S . -B $(BUILD_EXE) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=OFF $(EXE_CXX)
	MAKEFLAGS= $(CMAKE) --build $(BUILD_EXE) -j $(JOBS) --target varnic
	cp -f $(BUILD_EXE)/varnic "$(EXE)"

# The engine alone, also where make test has switched the tests on in this directory.
build:
	$(CMAKE) -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release
	MAKEFLAGS= $(CMAKE) --build $(BUILD) -j $(JOBS) --target varnic

build32:
	$(CMAKE) -S . -B $(BUILD32) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_32BIT=ON
	MAKEFLAGS= $(CMAKE) --build $(BUILD32) -j $(JOBS) --target varnic

# The 64-bit build knows the 32-bit binary, so the cross-build comparisons run. It
# compiles without a warning: any warning fails it.
test64: build32
	$(CMAKE) -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=ON -DVARNIC_WERROR=ON -DVARNIC32_BINARY=$(VARNIC32)
	MAKEFLAGS= $(CMAKE) --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --no-tests=error --output-on-failure -j $(JOBS)

# Not portable: the binary may need instructions other processors lack.
native:
	$(CMAKE) -S . -B $(BUILD_NATIVE) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_NATIVE=ON -DVARNIC_TESTS=OFF
	MAKEFLAGS= $(CMAKE) --build $(BUILD_NATIVE) -j $(JOBS)

# Instrumented build, one benchmark run as the training, then the optimised build
# in the same directory (the profile files are named after the object paths).
# PGO_FLAGS=-DVARNIC_NATIVE=ON combines it with the native form.
pgo:
	rm -rf $(PGO_DATA)
	$(CMAKE) -S . -B $(BUILD_PGO) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=OFF \
	  -DVARNIC_PGO=GENERATE -DVARNIC_PGO_DIR=$(PGO_DATA) $(PGO_FLAGS)
	MAKEFLAGS= $(CMAKE) --build $(BUILD_PGO) -j $(JOBS)
	cd $(BUILD_PGO) && ./varnic bench 16 1 12 default depth
	$(CMAKE) -S . -B $(BUILD_PGO) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=OFF \
	  -DVARNIC_PGO=USE -DVARNIC_PGO_DIR=$(PGO_DATA) $(PGO_FLAGS)
	MAKEFLAGS= $(CMAKE) --build $(BUILD_PGO) -j $(JOBS)

build-asan:
	$(CMAKE) -S . -B $(BUILD_ASAN) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=ON -DVARNIC_SANITIZE=ON
	MAKEFLAGS= $(CMAKE) --build $(BUILD_ASAN) -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(BUILD_ASAN) --no-tests=error --output-on-failure -j $(JOBS)

# Races show only where several threads search: just those tests, and only the
# programs they need.
build-tsan:
	$(CMAKE) -S . -B $(BUILD_TSAN) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DVARNIC_TESTS=ON -DVARNIC_TSAN=ON
	MAKEFLAGS= $(CMAKE) --build $(BUILD_TSAN) -j $(JOBS) --target varnic test_search test_protocol

# ThreadSanitizer's runtime cannot map its shadow memory under strong address-space
# randomisation on some kernels; the tests run with it switched off where that is allowed.
NORANDOM := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo "setarch $$(uname -m) -R")

test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1 $(NORANDOM) ctest --test-dir $(BUILD_TSAN) --no-tests=error --output-on-failure -j $(JOBS) \
	  -R '^(Threads|ThreadWork|ParallelProtocol)\.'

# The sources as clang-format 14 lays them out under .clang-format.
check-format:
	bash tests/check_format.sh

test: check-format test64 test-asan test-tsan

# Run from the build directory: the benchmark appends its search log to bench.txt there.
bench: build
	cd $(BUILD) && ./varnic bench 16 1 12 default depth

# The totals go to standard error; the search's own lines are dropped.
signature: build
	@cd $(BUILD) && ./varnic bench 16 1 12 default depth 2>&1 >/dev/null | \
	  sed -n 's/^Nodes searched *: */Bench: /p'

install: build
	$(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"

# The package's files are CPack's install of the component "deb" of the same build.
deb: build
	MAKEFLAGS= $(CMAKE) --build $(BUILD) -j $(JOBS) --target deb_files
	cd $(BUILD) && $(CPACK)

clean:
	rm -rf $(BUILD) $(BUILD32) $(BUILD_EXE) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_NATIVE) $(BUILD_PGO) $(PGO_DATA)
