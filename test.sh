#!/bin/sh
# Builds everything and runs every test through CTest.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"
cd "$build" && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" "$@"
