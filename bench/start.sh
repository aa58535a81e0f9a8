#!/bin/sh
# Start to window of installers, interleaved, in one warm prefix (or, with
# --fresh, each start in a fresh copy of the template prefix, as
# bench/run.sh starts them): the time from starting each until its window is
# mapped (X events, bench/xwait.c), then it is closed with Esc. Prints the
# median per installer.
#   bench/start.sh [--fresh] RUNS SETUP.exe [SETUP.exe ...]
set -e
FRESH=
[ "$1" = --fresh ] && { FRESH=1; shift; }
RUNS=$1; shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/benchmark
mkdir -p "$BUILD"
"$ROOT/tools/install-deps.sh"
if [ ! -f /usr/include/X11/Xlib.h ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libx11-dev >/dev/null
fi
gcc -O2 -o "$BUILD/xwait" "$ROOT/bench/xwait.c" -lX11
TOV_BENCH=$BUILD/bench
. "$ROOT/tools/wine-env.sh"
[ -d "$BUILD/template" ] || tov_make_prefix "$BUILD/template"
rm -rf "$BUILD/pfx-start"; cp -a "$BUILD/template" "$BUILD/pfx-start"
export WINEPREFIX=$BUILD/pfx-start
tov_start_display
trap 'wineserver -k 2>/dev/null; tov_stop_display' EXIT INT TERM
wineserver -p; wine wineboot >/dev/null 2>&1
now() { date +%s%N; }
: > "$BUILD/start.txt"
i=0
while [ $i -lt "$RUNS" ]; do
  n=0
  for exe in "$@"; do
    n=$((n + 1))
    if [ -n "$FRESH" ]; then
      wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
      rm -rf "$BUILD/pfx-start"; cp -a "$BUILD/template" "$BUILD/pfx-start"
      wineserver -p; wine wineboot >/dev/null 2>&1   # warm, not timed
    fi
    "$BUILD/xwait" "Tovelin 安装" 30000 > "$BUILD/start-win.out" & xw=$!
    t0=$(now)
    wine "$exe" >/dev/null 2>&1 & wpid=$!
    if wait $xw && read t wid < "$BUILD/start-win.out"; then
      echo "$n $(( (t - t0) / 1000000 ))" >> "$BUILD/start.txt"
      sleep 0.3
      xdotool windowfocus --sync "$wid" key Escape 2>/dev/null || true
    fi
    wait $wpid || true
  done
  i=$((i + 1))
done
n=0
for exe in "$@"; do
  n=$((n + 1))
  m=$(awk -v k=$n '$1 == k {print $2}' "$BUILD/start.txt" | sort -n |
    awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  echo "$m ms  $(awk -v k=$n '$1 == k' "$BUILD/start.txt" | wc -l) starts  $exe"
done
