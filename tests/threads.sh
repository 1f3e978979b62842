#!/usr/bin/env bash
# Builds the library into a project of its own (add_subdirectory) under
# ThreadSanitizer and probes one handle from eight threads at once.
#   threads.sh SOURCE_DIR TABLES SCRATCH
set -euo pipefail
source=$1 tables=$2 scratch=$3
cmake -S "$source/tests/threads" -B "$scratch" -DQUORVANE_SOURCE="$source" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$scratch" -j "$(nproc)" --target threads_probe >/dev/null
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$scratch/threads_probe" "$tables"
