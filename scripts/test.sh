#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests: the normal build (with the Qt
# program and its tests), the core and the GUI tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and every fuzz target over its committed inputs when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

# Line tables are all the debug information a test run needs (reports and backtraces keep their
# file and line), and they build much faster than full debug information. The libraries are shared,
# so the test and benchmark programs do not each link a copy of them. The optimised build makes the
# programs and the benchmarks and runs the random commands and the source checks; the core's and the
# Qt program's tests run once, in the sanitizer build below (two cores build and run both builds'
# tests in well under the 45 minutes CI allows only this way).
cmake -S . -B build -G Ninja -DSCRIVAN_BENCH=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DSCRIVAN_SHARED_LIBS=ON -DSCRIVAN_CORE_TESTS=OFF -DSCRIVAN_GUI_TESTS=random_commands_test
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The core and all the Qt program's tests under the sanitizers, the windows offscreen. With clang the
# same build makes the fuzz targets, from its one instrumented core.
sanitize=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSCRIVAN_SANITIZE=ON)
if command -v clang++ >/dev/null 2>&1; then
  sanitize+=(-DCMAKE_CXX_COMPILER=clang++ -DSCRIVAN_FUZZ=ON)
fi
cmake -S . -B build-asan -G Ninja "${sanitize[@]}"
cmake --build build-asan -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Each fuzz target over its committed inputs (tests/fuzz/seeds/NAME: the seeds, and what longer runs of
# scripts/fuzz.sh found and merged there), one input after the other in name order, so that a run gives
# the same result on every machine; as many targets at a time as there are cores. A failing target's
# output is shown.
targets=$(cmake --build build-asan --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
if [ -n "$targets" ]; then
  mkdir -p build-asan/fuzz-logs
  fuzz_one() {
    t=$1
    inputs="tests/fuzz/seeds/${t#fuzz_}"
    log="build-asan/fuzz-logs/$t.log"
    : >"$log"
    if [ ! -d "$inputs" ]; then
      echo "== $t has no inputs in $inputs"; return 1
    fi
    if find "$inputs" -type f -print0 | LC_ALL=C sort -z |
         xargs -0 "build-asan/tests/fuzz/$t" -rss_limit_mb=2048 -timeout=60 >>"$log" 2>&1; then
      echo "== $t: $(grep -c '^Executed ' "$log") inputs"
    else
      echo "== $t FAILED"; cat "$log"; return 1
    fi
  }
  export -f fuzz_one
  printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}'
fi
echo "All tests passed."
