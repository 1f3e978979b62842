#!/usr/bin/env bash
# Builds the probing library under ThreadSanitizer and installs it into a
# scratch prefix, then builds a C program from outside the tree against that
# prefix (pkg-config) and probes one handle from eight threads at once.
#   threads.sh SOURCE_DIR SCRATCH TABLES [MORE TABLES...]
set -euo pipefail
source=$1 scratch=$2
shift 2
rm -rf "$scratch"; mkdir -p "$scratch"
cmake -S "$source" -B "$scratch/build" -DQUORVANE_PROGRAMS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$scratch/build" -j "$(nproc)" >/dev/null
cmake --install "$scratch/build" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH=$scratch/prefix/lib/pkgconfig
cc -std=c11 -g -O1 -fsanitize=thread -Wall -Wextra -Werror "$source/tests/threads/threads_probe.c" \
  $(pkg-config --cflags --libs quorvane) -pthread -o "$scratch/threads_probe"
folders=()
for f in "$@"; do [ -d "$f" ] && folders+=("$f"); done
LD_LIBRARY_PATH=$scratch/prefix/lib TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$scratch/threads_probe" "${folders[@]}"
