#!/usr/bin/env bash
# Builds the generator under ThreadSanitizer in a scratch folder, then builds
# on four threads a material with a pawn (its rows of 48 numbers begin
# anywhere in the words of the bit arrays, and cross the workers' chunks) and
# one without, with every material they lead to: a data race fails the test.
#   engine_threads.sh SOURCE_DIR SCRATCH
set -euo pipefail
source=$1 scratch=$2
rm -rf "$scratch"; mkdir -p "$scratch/tables"
cmake -S "$source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF \
  -DQUORVANE_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$scratch/build" -j "$(nproc)" --target quorvane >/dev/null
cd "$scratch/tables"
status=0
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$scratch/build/driver/quorvane" --threads 4 KRPK KBNK \
  </dev/null >run.txt 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat run.txt
  exit "$status"
fi
for m in KRPK KBNK; do
  [ -s "$m.qtb" ] || { echo "no $m.qtb"; cat run.txt; exit 1; }
done
