#!/bin/sh
# Click to product window for an update over a running product that ends at
# once when asked: the installers bench/run.sh built (ours, and the BASE
# build if it made one), runs interleaved, each in a fresh copy of its
# template prefix with a window manager running. Run bench/run.sh first.
#   bench/update.sh [RUNS]     (default 8)
# Each run installs once (the product then runs), then runs the same
# installer again and clicks install 2 s after its window shows; the time is
# from the click until a product window other than the old one shows
# (polled every few milliseconds). Prints the medians.
set -e
RUNS=${1:-8}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/benchmark
[ -f "$BUILD/template/system.reg" ] && [ -x "$BUILD/xwait" ] ||
  { echo "run bench/run.sh first" >&2; exit 2; }
KINDS=ours
[ -f "$BUILD/base/app/TovelinSetup.exe" ] && KINDS="ours base"

TOV_BENCH=$BUILD/bench
. "$ROOT/tools/wine-env.sh"
tov_start_display
trap 'tov_stop_display' EXIT INT TERM

now() { date +%s%N; }

# The product windows, one per line: the window's id and its process
# (_NET_WM_PID). The X server hands a new connection the ids of one that
# closed, so the new product's window may carry the old one's id.
product_windows() {
  for w in $(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null); do
    echo "$w $(xdotool getwindowpid "$w" 2>/dev/null)"
  done | sort
}

# install EXE: starts it, clicks install 2 s after its window shows; sets
# T_CLICK. Returns once the click is made.
install() {
  "$BUILD/xwait" "Tovelin 安装" 30000 > "$BUILD/upd-win.out" & xw=$!
  wine "$1" >/dev/null 2>&1 & wpid=$!
  wait $xw
  read t wid < "$BUILD/upd-win.out"
  sleep 2
  T_CLICK=$(now)
  xdotool mousemove --window "$wid" 254 203 click 1
}

run_one() {
  kind=$1 exe=$2
  pfx=$BUILD/upd-$kind
  rm -rf "$pfx"; cp -a "$BUILD/template" "$pfx"
  export WINEPREFIX=$pfx
  wineserver -p; wine wineboot >/dev/null 2>&1
  install "$exe"
  wait $wpid || true
  n=0; while [ $n -lt 300 ] && [ -z "$(product_windows)" ]; do sleep 0.01; n=$((n + 1)); done
  old=$(product_windows)
  ok=1
  [ -n "$old" ] || ok=0
  if [ $ok = 1 ]; then
    install "$exe"
    t_prod=
    while [ $(( ($(now) - T_CLICK) / 1000000 )) -lt 30000 ]; do
      new=$(product_windows)
      if [ -n "$new" ] && [ "$new" != "$old" ] && ! echo "$new" | grep -qx "$old"; then
        t_prod=$(now); break
      fi
    done
    [ -n "$t_prod" ] || ok=0
    wait $wpid || true
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$pfx"
  if [ $ok = 1 ]; then
    echo "$kind $(( (t_prod - T_CLICK) / 1000000 ))" >> "$BUILD/update.txt"
  else
    echo "-- $kind run did not check out; not counted" >&2
  fi
}

: > "$BUILD/update.txt"
i=1
while [ $i -le "$RUNS" ]; do
  echo "-- run $i of $RUNS"
  for kind in $KINDS; do
    exe=$BUILD/$kind/app/TovelinSetup.exe
    run_one $kind "$exe"
  done
  i=$((i + 1))
done
for kind in $KINDS; do
  median=$(awk -v k=$kind '$1 == k {print $2}' "$BUILD/update.txt" | sort -n |
    awk -f "$ROOT/bench/median.awk")
  printf '%-6s click to product window, update over a running product (ms): %s (%s runs)\n' \
    $kind "$median" "$(awk -v k=$kind '$1 == k' "$BUILD/update.txt" | wc -l)"
done
