#!/bin/sh
# Benchmarks TovelinSetup.exe against an NSIS installer doing the same job
# with the same payload (bench/peer.nsi, zlib and LZMA), under Wine, runs of
# the installers interleaved, each in a fresh copy of a template prefix with
# a window manager running. Only runs whose result checks out are counted.
#   bench/run.sh [RUNS [BASE]]   (RUNS default 10)
# BASE, a commit, adds our installer as built from it, run interleaved with
# the others, so that an old and a new build are compared in one run.
# Each installer runs twice per round: the click as soon as the window shows
# (click to product window, start to exit) and after a 2 s pause (click to
# product window, staging done).
# Prints a table of medians, ours divided by NSIS zlib's, and the sizes:
# what each installer carries besides its payload, and the whole file.
set -e
RUNS=${1:-10}
BASE=${2:-}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/benchmark
mkdir -p "$BUILD"

"$ROOT/tools/install-deps.sh"
if ! command -v makensis >/dev/null || [ ! -f /usr/include/X11/Xlib.h ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nsis libx11-dev >/dev/null
fi
gcc -O2 -o "$BUILD/xwait" "$ROOT/bench/xwait.c" -lX11
XWAIT=$BUILD/xwait

echo "-- building the installers around a realistic payload"
"$ROOT/tools/build.sh" >/dev/null   # the plain programs to pad
"$ROOT/bench/make-payload.sh" "$ROOT/build" "$BUILD/payload"
TOV_BUILD_DIR=$BUILD/ours "$ROOT/tools/build.sh" -DTOV_BUILD_TESTS=OFF \
  -DTOV_PAYLOAD_DIR="$BUILD/payload" >/dev/null
OURS=$BUILD/ours/app/TovelinSetup.exe
KINDS="ours"
if [ -n "$BASE" ]; then
  rm -rf "$BUILD/base-src"; mkdir -p "$BUILD/base-src"
  git -C "$ROOT" archive "$BASE" | tar -x -C "$BUILD/base-src"
  TOV_BUILD_DIR=$BUILD/base "$BUILD/base-src/tools/build.sh" -DTOV_BUILD_TESTS=OFF \
    -DTOV_PAYLOAD_DIR="$BUILD/payload" >/dev/null
  BASE_EXE=$BUILD/base/app/TovelinSetup.exe
  KINDS="ours base"
fi
for c in zlib lzma; do
  makensis -DPAYLOAD="$BUILD/payload" -DCOMP=$c -DOUT="$BUILD/nsis-$c.exe" \
    "$ROOT/bench/peer.nsi" > "$BUILD/nsis-$c.log"
done

# Size over payload: the executable minus its compressed payload.
size() { stat -c %s "$1"; }
OVER_ours=$(( $(size "$OURS") - $(size "$BUILD/ours/res/payload.zip") ))
for c in zlib lzma; do
  data=$(awk '/^Install data:/ {print $3}' "$BUILD/nsis-$c.log")
  eval OVER_nsis_$c=$(( $(size "$BUILD/nsis-$c.exe") - data ))
done

TOV_BENCH=$BUILD/bench
. "$ROOT/tools/wine-env.sh"
tov_make_prefix "$BUILD/template"
tov_start_display
trap 'tov_stop_display' EXIT INT TERM

APPDIR=drive_c/users/root/AppData/Roaming/Tovelin
PROGDIR="drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tovelin"
DESKTOP=drive_c/users/Public/Desktop

# Checks an install in prefix $1: programs byte-identical, registry, links.
check() {
  cmp -s "$1/$APPDIR/tovelin.exe" "$BUILD/payload/tovelin.exe" || return 1
  cmp -s "$1/$APPDIR/UnInst.exe" "$BUILD/payload/UnInst.exe" || return 1
  WINEPREFIX=$1 wine reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\tovelin.exe' \
    "$1/ap.reg" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$1/ap.reg" | grep -q 'Roaming\\\\Tovelin\\\\tovelin.exe' || return 1
  [ -f "$1/$PROGDIR/Tovelin.lnk" ] && [ -f "$1/$PROGDIR/卸载Tovelin.lnk" ] &&
    [ -f "$1/$DESKTOP/Tovelin.lnk" ]
}

now() { date +%s%N; }

# One run: start, window mapped, click install (at once, or after a pause
# as a user makes one: then our staging is done), product window, exit;
# peak resident size of the installer process.
run_one() {
  kind=$1 exe=$2 mode=$3
  pfx=$BUILD/pfx-$kind
  rm -rf "$pfx"; cp -a "$BUILD/template" "$pfx"
  export WINEPREFIX=$pfx
  wineserver -p; wine wineboot >/dev/null 2>&1   # warm, not timed
  rm -f "$BUILD/exit.out"
  "$XWAIT" "Tovelin 安装" 30000 > "$BUILD/win.out" & xw=$!
  t0=$(now)
  # The installer's end, taken when its process ends: waiting for it after
  # the product's window would count the product's start as well.
  # (Our installer's exit code is -1 whatever happened.)
  ( wine "$exe" >/dev/null 2>&1 || true; now > "$BUILD/exit.out" ) & wpid=$!
  name=$(basename "$exe")
  echo 0 > "$BUILD/rss.out"
  ok=1
  wait $xw || ok=0
  read t_win wid < "$BUILD/win.out" || ok=0
  # Peak resident size: the kernel's high-water mark (VmHWM) of the
  # installer's processes, which keeps what came before. So they are looked
  # for only once the window is up, and then read with the shell's own
  # builtins: the watching must not load the machine while the installers
  # are timed.
  ( peak=0
    pids=$(pgrep -f "$name" 2>/dev/null)
    while kill -0 $wpid 2>/dev/null; do
      for p in $pids; do
        while IFS=: read -r key value; do
          [ "$key" = VmHWM ] || continue
          set -- $value
          [ "$1" -gt "$peak" ] && peak=$1 && echo $peak > "$BUILD/rss.out"
          break
        done < /proc/$p/status 2>/dev/null
      done
      sleep 0.01
    done ) & mon=$!
  if [ $ok = 1 ]; then
    [ "$mode" = pause ] && sleep 2
    "$XWAIT" "Tovelin" 30000 tovelin.exe > "$BUILD/prod.out" & xp=$!
    t_click=$(now)
    if [ "$kind" = ours ] || [ "$kind" = base ]; then
      xdotool mousemove --window "$wid" 254 203 click 1
    else
      eval "$(xdotool getwindowgeometry --shell "$wid")"
      xdotool mousemove --window "$wid" $((WIDTH - 89)) $((HEIGHT - 24)) click 1
    fi
    wait $xp || ok=0
    read t_prod pwid < "$BUILD/prod.out" || ok=0
  fi
  # A run that went wrong (under a window manager Wine can lose a click: see
  # wait_window in tests/ui/guilib.sh) must not hang the benchmark: it is
  # ended, and not counted.
  [ $ok = 1 ] || wineserver -k 2>/dev/null || true
  wait $wpid || true
  read t_exit < "$BUILD/exit.out" || ok=0
  wait $mon || true
  [ $ok = 1 ] && check "$pfx" || ok=0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$pfx"
  if [ $ok = 1 ]; then
    echo "$kind $mode $(( (t_win - t0) / 1000000 )) $(( (t_prod - t_click) / 1000000 )) $(( (t_exit - t0) / 1000000 )) $(cat "$BUILD/rss.out")" >> "$BUILD/results.txt"
  else
    echo "-- $kind run $i ($mode) did not check out; not counted" >&2
  fi
}

: > "$BUILD/results.txt"
i=1
while [ $i -le "$RUNS" ]; do
  echo "-- run $i of $RUNS"
  for mode in now pause; do
    run_one ours "$OURS" $mode
    [ -z "$BASE" ] || run_one base "$BASE_EXE" $mode
    run_one nsis-zlib "$BUILD/nsis-zlib.exe" $mode
    run_one nsis-lzma "$BUILD/nsis-lzma.exe" $mode
  done
  i=$((i + 1))
done

median() {  # kind mode-or-any column
  awk -v k="$1" -v m="$2" -v c="$3" '$1 == k && (m == "any" || $2 == m) {print $c}' "$BUILD/results.txt" |
    sort -n | awk -f "$ROOT/bench/median.awk"
}
count() { awk -v k="$1" '$1 == k' "$BUILD/results.txt" | wc -l; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b}'; }

printf '\n%-40s %12s %12s %7s %12s\n' "median of counted runs" "ours" "NSIS zlib" "ratio" "NSIS LZMA"
row() {
  printf '%-40s %12s %12s %7s %12s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"
}
for kind in $KINDS; do
  exe=$OURS over=$OVER_ours
  if [ "$kind" = base ]; then
    exe=$BASE_EXE over=$(( $(size "$BASE_EXE") - $(size "$BUILD/base/res/payload.zip") ))
    printf '\nthe same for the build of %s (column "ours")\n' "$BASE"
  fi
  row "size over payload (bytes)" "$over" "$OVER_nsis_zlib" "$OVER_nsis_lzma"
  row "installer size (bytes)" "$(size "$exe")" "$(size "$BUILD/nsis-zlib.exe")" "$(size "$BUILD/nsis-lzma.exe")"
  fig() { row "$1" "$(median $kind $2 $3)" "$(median nsis-zlib $2 $3)" "$(median nsis-lzma $2 $3)"; }
  fig "start to window (ms)" any 3
  fig "click to product window (ms)" pause 4
  fig "click to product window, immediate (ms)" now 4
  fig "start to exit, immediate click (ms)" now 5
  fig "peak resident size (KiB)" any 6
  printf '%-40s %12s %12s %7s %12s\n' "runs counted" "$(count $kind)" "$(count nsis-zlib)" "" "$(count nsis-lzma)"
done
