# make run | make test | make bench: each installs what is missing, configures and builds.
SHELL := /bin/bash
BUILD ?= build
GENERATOR := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
  BUILD := build-asan
  CMAKE_EXTRA := -DPOS_SANITIZE=ON
  # Leaks inside named system libraries (fontconfig, Qt's platform plugins) are theirs.
  export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS := suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
endif
# POS_WERROR=1: the project's own warnings fail the build (CI). Said at each configure,
# ON or OFF: CMake keeps no memory of it.
ifeq ($(POS_WERROR),1)
  CMAKE_EXTRA += -DPOS_WERROR=ON
else
  CMAKE_EXTRA += -DPOS_WERROR=OFF
endif
JOBS ?= $(shell nproc)
# The compiler cache keys on paths relative to the checkout: a fresh clone elsewhere (CI)
# reuses what any other checkout of the same sources already compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test bench bench-build package fuzz clean format format-check

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_EXTRA) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vimarda

# The services (a spooler, a private PostgreSQL) are stopped however the run ends.
test: build
	@trap 'bash $(CURDIR)/scripts/ci-services.sh stop' EXIT; trap 'exit 130' INT TERM; \
	  bash scripts/ci-services.sh start && \
	  cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The benchmarks built, not run (CI: they keep compiling on a busy machine). With the
# test build's flags, the compiler cache serves everything but the benchmarks themselves.
bench-build: deps
	cmake -S . -B build-bench $(GENERATOR) $(CMAKE_EXTRA) -DPOS_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target bench/all

# The server's benchmark runs on the private PostgreSQL, stopped however the run ends.
bench: bench-build
	@trap 'bash $(CURDIR)/scripts/services.d/postgresql-stop.sh' EXIT; trap 'exit 130' INT TERM; \
	  bash scripts/services.d/postgresql-start.sh; \
	  for b in build-bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# The Debian package of the installed program (home ~/Vimarda), without the tests.
package: deps
	cmake -S . -B build-paquet -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOS_PACKAGED=ON \
	  -DPOS_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_ARGS)
	cmake --build build-paquet -j $(JOBS) --target package
	@ls -l build-paquet/vimarda_*.deb

# Each libFuzzer harness of fuzz/ for FUZZ_SECONDS on its seed corpus (clang, ASan, UBSan).
FUZZ_SECONDS ?= 60
FUZZ_HARNAIS := nombre date cp1252 png empreinte scan reglages copie ligne_commande
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DPOS_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_tous
	@for h in $(FUZZ_HARNAIS); do \
	  echo "== fuzz_$$h"; mkdir -p build-fuzz/corpus/$$h; \
	  build-fuzz/fuzz/fuzz_$$h -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=30 \
	    -artifact_prefix=build-fuzz/ build-fuzz/corpus/$$h fuzz/corpus/$$h 2>&1 | tail -n 3; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

FORMATES = find src tests bench -name '*.cpp' -o -name '*.h'

format:
	$(FORMATES) | xargs clang-format -i

# Fails, naming each line, when a file is not in the repository's format (make format mends).
format-check:
	$(FORMATES) | xargs clang-format --dry-run -Werror

clean:
	rm -rf build build-asan build-bench build-paquet build-fuzz
