#!/bin/sh
# Builds the reader's fuzz target (clang, ASan + UBSan) and runs it on the
# seeds it generates, for a bounded time.
#   tests/unzip/fuzz/run.sh [SECONDS] [BUILD_DIR]      (default 20 s)
# A longer hunt: tests/unzip/fuzz/run.sh 1800
# Exit 0: nothing found; 77: clang with libFuzzer is not installed (skipped);
# otherwise the crashing input is left in BUILD_DIR as crash-* / timeout-*.
SECS=${1:-20}
HERE=$(cd "$(dirname "$0")" && pwd)
B=${2:-${TOV_BUILD_DIR:-$HERE/../../../build/native}/fuzz}
command -v clang++ >/dev/null 2>&1 || { echo "clang++ not installed: fuzzing skipped"; exit 77; }
set -e
if [ ! -f "$B/CMakeCache.txt" ]; then
  cmake -S "$HERE" -B "$B" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$B" -j2 >/dev/null
rm -rf "$B/seeds" && mkdir -p "$B/seeds" "$B/corpus"
"$B/zipfuzz_seeds" "$B/seeds"
# Each input must finish in 10 s (nothing may spin) and within 1 GiB.
"$B/zipfuzz" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$B/" "$B/corpus" "$B/seeds"
