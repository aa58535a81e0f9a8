#!/bin/sh
# Makes a realistic payload for the benchmark: the two built programs, each
# padded with real binary content (Wine's own PE DLLs, appended after the
# image, where the loader ignores them) until the pair compresses to about
# 2.5 MB with deflate, as the real product does.
#   make-payload.sh BUILD_DIR OUT_DIR
set -e
BUILD=$1 OUT=$2
DLLS=/usr/lib/i386-linux-gnu/wine/i386-windows
TARGET=${TOV_BENCH_PAYLOAD_BYTES:-2500000}
mkdir -p "$OUT"
cp "$BUILD/product/tovelin.exe" "$OUT/tovelin.exe"
cp "$BUILD/uninst/UnInst.exe" "$OUT/UnInst.exe"
chmod u+w "$OUT"/*.exe
# DLLs in name order, alternately to each program, until the deflated pair
# reaches the target.
n=0
for f in $(ls "$DLLS"/*.dll | sort); do
  size=$(cat "$OUT/tovelin.exe" "$OUT/UnInst.exe" | gzip -9 | wc -c)
  [ "$size" -ge "$TARGET" ] && break
  if [ $((n % 4)) -eq 3 ]; then cat "$f" >> "$OUT/UnInst.exe"; else cat "$f" >> "$OUT/tovelin.exe"; fi
  n=$((n + 1))
done
echo "payload: $n DLLs appended; deflated pair about $size bytes"
