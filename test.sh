#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests under AddressSanitizer
# and UBSan, then all tests (unit and the long checks on one whole run) on the
# optimised build.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
# The explorer's board and the browser test's driver, pinned in package-lock.json.
if command -v npm >/dev/null && { [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; }; then
  npm ci --no-audit --no-fund
fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF
cmake --build build/sanitize -j "$jobs" --target unit_tests probe_unit_tests
ctest --test-dir build/sanitize -L unit --output-on-failure -j "$jobs"
tests/fuzz/run.sh build/fuzz
ctest --test-dir build/release --output-on-failure -j "$jobs"
