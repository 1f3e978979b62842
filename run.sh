#!/usr/bin/env bash
# Builds the generator and runs it in FOLDER (default: out/ in this checkout).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=${1:-$here/out}
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$here/build/release" -j "$(nproc)" --target quorvane quorvane-tb
mkdir -p "$folder"
cd "$folder"
exec "$here/build/release/driver/quorvane"
