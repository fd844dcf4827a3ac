#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

echo "== build and test"
"$root/scripts/build.sh" "$root/build" -DDORNICK_WERROR=ON
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$root/build" --output-on-failure -j2 | tee -a "$summary"

echo "== address and undefined-behaviour sanitizers"
"$root/scripts/build.sh" "$root/build-asan" -DDORNICK_WERROR=ON -DDORNICK_SANITIZE=ON \
  -DDORNICK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j2 | tee -a "$summary"

echo "== fuzz targets (briefly)"
# Optimised, the sanitizers kept: an unoptimised build runs a fraction of the inputs in the same
# time. Its compile costs a little more, which the shorter run of each target gives back.
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-fuzz" -DDORNICK_FUZZ=ON \
  -DDORNICK_QT=OFF -DDORNICK_BENCH=OFF -DDORNICK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
for target in "$root"/build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  echo "-- $name"
  "$target" -max_total_time="${DORNICK_FUZZ_SECONDS:-13}" "$corpus" >"$corpus.log" 2>&1 ||
    { tail -n 40 "$corpus.log"; exit 1; }
  tail -n 1 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
done
fuzzed=$(ls "$root"/build-fuzz/fuzz/*_fuzz 2>/dev/null | wc -l)
ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$summary" |
  awk '{ n += $1 } END { print n + 0 }')
echo "all test stages passed ($fuzzed fuzz targets run)"
echo "tests: $ran passed, 0 failed"
