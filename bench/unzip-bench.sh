#!/bin/sh
# Builds tovunzip (native) and the floor program, then runs the extraction
# benchmark. Installs what it compares against (bsdtar from libarchive-tools,
# unzip) when they are missing.
#   bench/unzip-bench.sh [--size MB] [--runs N]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
NATIVE=${TOV_BUILD_DIR:-$ROOT/build}/native
"$ROOT/tools/install-deps.sh"
if ! command -v bsdtar >/dev/null || ! command -v unzip >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libarchive-tools unzip >/dev/null
fi
[ -f "$NATIVE/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$NATIVE" --target tovunzip_tool -j2 >/dev/null
mkdir -p "$NATIVE/bench"
g++ -O2 -o "$NATIVE/bench/zipfloor" "$ROOT/bench/zipfloor.cpp" -lz
exec python3 "$ROOT/bench/unzip-bench.py" --tovunzip "$NATIVE/tools/tovunzip/tovunzip" \
  --floor "$NATIVE/bench/zipfloor" --work "$NATIVE/bench" "$@"
