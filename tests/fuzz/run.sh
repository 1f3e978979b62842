#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and
# runs each for a fixed number of inputs from the seed corpus in the tree.
# Any crash, leak or sanitizer report fails the run.
#   tests/fuzz/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/fuzz}
if ! command -v clang++ >/dev/null || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /tmp/quorvane-fuzz-probe.$$ 2>/dev/null; then
  echo "SKIPPED: fuzzing needs clang and libFuzzer (clang, libclang-rt-14-dev)"
  exit 0
fi
rm -f /tmp/quorvane-fuzz-probe.$$
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_FUZZ=ON \
  -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fen_fuzz options_fuzz folder_fuzz engine_fuzz
declare -A runs=([fen]=200000 [options]=200000 [folder]=3000 [engine]=10000)
for target in fen options folder engine; do
  corpus=$(mktemp -d)
  log=$build/$target.log
  if ! "$build/tests/fuzz/${target}_fuzz" -runs="${runs[$target]}" -seed=1 -max_len=4096 "$corpus" \
      "$here/corpus/$target" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz $target: FAILED (log: $log)"
    exit 1
  fi
  echo "fuzz $target: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)s, $(ls "$corpus" | wc -l) new inputs kept, no crash, leak or sanitizer report"
  rm -rf "$corpus"
done
