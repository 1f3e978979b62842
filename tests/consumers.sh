#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds two programs from
# outside the tree against it, one with find_package(Quorvane) (shared and
# static), one in C with pkg-config; runs them on the tables.
#   consumers.sh BUILD_DIR SOURCE_DIR TABLES SCRATCH
set -euo pipefail
build=$1 source=$2 tables=$3 scratch=$4
rm -rf "$scratch"; mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/quorvane/tb.h include/quorvane/tb.hpp lib/libquorvane_probe.a lib/pkgconfig/quorvane.pc \
    lib/cmake/Quorvane/QuorvaneConfig.cmake lib/cmake/Quorvane/QuorvaneConfigVersion.cmake share/doc/quorvane/LICENSE; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
soname=$(objdump -p "$prefix/lib/libquorvane_probe.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libquorvane_probe.so.1 ] || { echo "SONAME is '$soname'"; exit 1; }

cmake -S "$source/tests/consumer/cmake" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
want='8/8/8/5k2/8/8/1Q6/K7 w - - 0 1: KQK wdl 1 dtm 19 mate in 10, best b2c2; 4 men at most'
for program in consumer consumer_static; do
  got=$("$scratch/cmake/$program" "$tables")
  [ "$got" = "$want" ] || { echo "find_package $program: '$got'"; exit 1; }
  echo "find_package $program: $got"
done
size "$scratch/cmake/consumer_static"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cc -std=c99 -Wall -Wextra -Werror "$source/tests/consumer/pkgconfig/main.c" $(pkg-config --cflags --libs quorvane) \
  -o "$scratch/consumer_c"
got=$(LD_LIBRARY_PATH=$prefix/lib "$scratch/consumer_c" "$tables")
[ "$got" = "KRKQ, Black to move: wdl 1 dtm 17 mate in 9" ] || { echo "pkg-config: '$got'"; exit 1; }
echo "pkg-config (C): $got"

# The C++ layer without exceptions: its status-returning forms.
c++ -std=c++17 -fno-exceptions -Wall -Wextra -Werror "$source/tests/consumer/noexcept/main.cpp" \
  $(pkg-config --cflags --libs quorvane) -o "$scratch/noexcept"
got=$(LD_LIBRARY_PATH=$prefix/lib "$scratch/noexcept" "$tables")
[ "$got" = "mate in 10, 24 moves, best b2c2, line of 19 plies ending g2g7" ] || { echo "-fno-exceptions: '$got'"; exit 1; }
echo "C++ without exceptions: $got"

# The static library from C alone, beside an engine's own globals named as
# the library's helpers; and nothing but the quorvane_* interface defined
# outright by the library.
cmake -S "$source/tests/consumer/cmake_c" -B "$scratch/cmake_c" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake_c" >/dev/null
got=$("$scratch/cmake_c/engine" "$tables")
[ "$got" = "KQK wdl 1 dtm 19, own globals 1 9 1" ] || { echo "C engine: '$got'"; exit 1; }
echo "find_package from C, static: $got"
others=$(nm -g --defined-only "$prefix/lib/libquorvane_probe.a" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^quorvane_/')
[ -z "$others" ] || { echo "the static library defines more than its interface:"; echo "$others" | head; exit 1; }

# dlclose unloads the shared library.
cc -std=c99 -Wall -Wextra -Werror "$source/tests/consumer/dlclose/main.c" -ldl -o "$scratch/dlclose"
got=$("$scratch/dlclose" "$prefix/lib/libquorvane_probe.so")
[ "$got" = unloaded ] || { echo "dlclose: '$got'"; exit 1; }
echo "dlclose: $got"

# The tree as a subproject: the library only, the parent's cache untouched.
cmake -S "$source/tests/consumer/subdir" -B "$scratch/subdir" -DQUORVANE_SOURCE="$source" >/dev/null
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$scratch/subdir/CMakeCache.txt" || { echo "the build type was forced"; exit 1; }
cmake --build "$scratch/subdir" -j "$(nproc)" --target engine >/dev/null
got=$("$scratch/subdir/engine" "$tables")
[ "$got" = "KQK wdl 1 dtm 19, own globals 1 9 1" ] || { echo "subproject: '$got'"; exit 1; }
echo "add_subdirectory: $got"
