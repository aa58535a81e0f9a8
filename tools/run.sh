#!/bin/sh
# Builds the installer and runs it under Wine, in a Wine prefix of this
# project (build/run-prefix), never the user's own. With no X display, it runs
# in a virtual one (Xvfb) and saves a screenshot of it to build/screenshot.png.
#   tools/run.sh [extra cmake -D options, e.g. -DTOV_PAYLOAD_DIR=/path]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TOV_BUILD_DIR:-$ROOT/build}
"$ROOT/tools/build.sh" "$@"
TOV_BENCH=$BUILD/run-bench
. "$ROOT/tools/wine-env.sh"
export WINEPREFIX="$BUILD/run-prefix"
[ -f "$WINEPREFIX/system.reg" ] || { echo "-- making the Wine prefix $WINEPREFIX"; tov_make_prefix "$WINEPREFIX"; }

if [ -z "$DISPLAY" ]; then
  tov_start_display
  trap 'wineserver -k 2>/dev/null; tov_stop_display' EXIT INT TERM
  echo "-- no display: running on the virtual display $DISPLAY"
  ( sleep 6; import -window root "$BUILD/screenshot.png" 2>/dev/null &&
    echo "-- screenshot: $BUILD/screenshot.png (drive it with DISPLAY=$DISPLAY xdotool; Ctrl-C ends)" ) &
fi
echo "-- starting $BUILD/app/TovelinSetup.exe"
set +e
wine "$BUILD/app/TovelinSetup.exe"
rc=$?
echo "-- TovelinSetup.exe exited with code $rc"
