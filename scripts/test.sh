#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs all tests: the normal build (with the Qt
# program and its tests), the core and the GUI tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of every fuzz target when clang is present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-10}

# Line tables are all the debug information a test run needs (reports and backtraces keep their
# file and line), and they build much faster than full debug information.
cmake -S . -B build -G Ninja -DSCRIVAN_BENCH=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The core and the Qt program's tests again under the sanitizers, the windows offscreen.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSCRIVAN_SANITIZE=ON
cmake --build build-asan -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DSCRIVAN_GUI=OFF -DSCRIVAN_TESTS=ON -DSCRIVAN_FUZZ=ON
  targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
  if [ -n "$targets" ]; then
    cmake --build build-fuzz -j "$jobs" --target $targets
    for t in $targets; do
      corpus="build-fuzz/corpus/$t"
      mkdir -p "$corpus"
      seeds="tests/fuzz/seeds/${t#fuzz_}"
      [ -d "$seeds" ] || seeds=""
      echo "== $t for ${fuzz_seconds}s"
      "build-fuzz/tests/fuzz/$t" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
        "$corpus" $seeds
    done
  fi
fi
echo "All tests passed."
