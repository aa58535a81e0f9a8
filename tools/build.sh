#!/bin/sh
# Configures (once) and builds the installer and its tests for Windows with
# mingw-w64. Installs the build's packages first if they are missing.
#   tools/build.sh [extra cmake -D options]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TOV_BUILD_DIR:-$ROOT/build}
"$ROOT/tools/install-deps.sh"
if [ ! -f "$BUILD/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" "$@" >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)"
