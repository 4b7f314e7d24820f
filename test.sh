#!/bin/sh
# Builds everything and runs every test through CTest. Extra arguments go to ctest; without
# any, the slow valgrind runs of the golden programs are left out (`./test.sh -L valgrind`
# runs just those).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build"
jobs=$(nproc 2>/dev/null || echo 2)
# A build that ./tx configured has the tests off; they are turned on here.
if [ ! -f "$build/CMakeCache.txt" ] || grep -q '^BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt"; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
fi
cmake --build "$build" -j"$jobs"
cd "$build"
if [ $# -eq 0 ]; then
  exec ctest --output-on-failure -j"$jobs" -LE valgrind
fi
exec ctest --output-on-failure -j"$jobs" "$@"
