#!/bin/sh
# The start of installers, step by step: each started RUNS times in one warm
# prefix, interleaved, under Wine's trace of DLL loads and of a few of the
# installer's own calls (the relay trace, limited to calls made from the
# installer). Prints, per installer, the median time of each step from the
# process's first trace line. The relay trace slows what it traces: compare
# within one run of this script, not with untraced times (bench/start.sh).
#   bench/start-profile.sh RUNS SETUP.exe [SETUP.exe ...]
set -e
RUNS=$1; shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/benchmark
mkdir -p "$BUILD/profile"
"$ROOT/tools/install-deps.sh"
TOV_BENCH=$BUILD/bench
. "$ROOT/tools/wine-env.sh"
[ -d "$BUILD/template" ] || tov_make_prefix "$BUILD/template"
rm -rf "$BUILD/pfx-profile"; cp -a "$BUILD/template" "$BUILD/pfx-profile"
export WINEPREFIX=$BUILD/pfx-profile
tov_start_display
trap 'wineserver -k 2>/dev/null; tov_stop_display' EXIT INT TERM
wineserver -p; wine wineboot >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.CreateDialogParamW;user32.ShowWindow;user32.UpdateWindow;kernel32.CreateThread;kernel32.SetDllDirectoryW' \
  /f >/dev/null 2>&1

# marks TRACE EXE: one line of "step milliseconds" per step found: the
# entry point from the process's first trace line, every later step from the
# entry point.
marks() {
  exe=$(basename "$2")
  pid=$(grep -a -m1 -i "Loaded L\".*\\\\$exe\"" "$1" | sed 's/^[0-9.]*:\([0-9a-f]*\):.*/\1/')
  grep -a "^[0-9.]*:${pid:-none}:" "$1" | awk -F: '
    NR == 1 { t0 = $1 }
    function mark(name) {
      if (name in seen) return
      seen[name] = 1
      if (name ~ /entry/) { t1 = $1; printf "%s %.0f\n", name, ($1 - t0) * 1000 }
      else if (t1) printf "%s %.0f\n", name, ($1 - t1) * 1000
    }
    /:Call KERNEL32\.SetDllDirectoryW\(/ { mark("01-entry-point") }
    /:Call user32\.CreateDialogParamW\(/ { mark("02-dialog-creation-starts") }
    /Loaded L".*gdiplus\.dll"/ { mark("03-gdiplus-loaded") }
    /:Ret  user32\.CreateDialogParamW\(/ { mark("04-dialog-created") }
    /:Call user32\.ShowWindow\(/ { mark("05-window-shown") }
    /:Ret  user32\.UpdateWindow\(/ { mark("06-first-paint-done"); painted = 1 }
    /Loaded L".*ole32\.dll"/ { mark("07-ole32-loaded") }
    /Loaded L".*shell32\.dll"/ { mark("08-shell32-loaded") }
    painted && /:Call KERNEL32\.CreateThread\(/ { mark("09-worker-started") }'
}

: > "$BUILD/profile/marks.txt"
i=0
while [ $i -lt "$RUNS" ]; do
  n=0
  for exe in "$@"; do
    n=$((n + 1))
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayFromInclude /t REG_SZ /d "$(basename "$exe")" \
      /f >/dev/null 2>&1
    WINEDEBUG=+timestamp,+pid,+loaddll,+relay wine "$exe" >/dev/null 2>"$BUILD/profile/trace.txt" &
    wpid=$!
    sleep 3
    xdotool search --name 'Tovelin 安装' key Escape >/dev/null 2>&1 || true
    wait $wpid || true
    marks "$BUILD/profile/trace.txt" "$exe" | sed "s/^/$n /" >> "$BUILD/profile/marks.txt"
  done
  i=$((i + 1))
done
n=0
for exe in "$@"; do
  n=$((n + 1))
  echo "-- $exe (median ms: the entry point from the process's first trace line, the rest from the entry point)"
  awk -v k=$n '$1 == k {print $2, $3}' "$BUILD/profile/marks.txt" | sort -t- -k1,1n -s |
    awk '{v[$1] = v[$1] " " $2} END {for (s in v) print s, v[s]}' | sort -n |
    while read step values; do
      med=$(echo $values | tr ' ' '\n' | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}')
      printf '  %-28s %6s\n' "${step#*-}" "$med"
    done
done
