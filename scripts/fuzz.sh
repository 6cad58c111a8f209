#!/usr/bin/env bash
# Explores with the fuzz targets of the sanitizer build (build-asan, made by scripts/test.sh with clang):
# every target, or those named (fuzz.sh fuzz_formula fuzz_script), for FUZZ_SECONDS each (default 300),
# FUZZ_JOBS at a time (default as many as there are cores), starting from the committed inputs in
# tests/fuzz/seeds/NAME. What a run learns stays in build-asan/fuzz/NAME/corpus for the next run; an
# input that fails is written to build-asan/fuzz/NAME/ and the target's output shown. With --merge
# first, the inputs that reach code the committed ones do not are then copied into tests/fuzz/seeds/NAME,
# where the tests replay them.
set -euo pipefail
cd "$(dirname "$0")/.."
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
seconds=${FUZZ_SECONDS:-300}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cmake --build build-asan --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
fi
[ -n "$targets" ] || { echo "No fuzz targets: configure build-asan with clang++ and -DSCRIVAN_FUZZ=ON"; exit 1; }
cmake --build build-asan -j "$jobs" --target $targets

explore() {
  t=$1
  work="build-asan/fuzz/$t"
  seeds="tests/fuzz/seeds/${t#fuzz_}"
  mkdir -p "$work/corpus" "$seeds"
  dict=()
  [ -f "tests/fuzz/${t#fuzz_}.dict" ] && dict=(-dict="tests/fuzz/${t#fuzz_}.dict")
  if "build-asan/tests/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
       -artifact_prefix="$work/" "${dict[@]}" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    echo "== $t for ${seconds}s: $(grep -o 'Done [0-9]* runs.*' "$work/log" | tail -1)"
  else
    echo "== $t FAILED (input in $work/)"; tail -40 "$work/log"; return 1
  fi
  if [ "$merge" = 1 ]; then
    "build-asan/tests/fuzz/$t" -merge=1 -rss_limit_mb=2048 -timeout=60 "$seeds" "$work/corpus" \
      >"$work/merge.log" 2>&1 || { echo "== $t: merge failed, see $work/merge.log"; return 1; }
    echo "== $t: $(find "$seeds" -type f | wc -l) committed inputs"
  fi
}
export -f explore
export seconds merge
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'explore {}'
