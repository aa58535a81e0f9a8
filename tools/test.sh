#!/bin/sh
# Builds everything and runs every test: the native ZIP-reader tests and the
# Windows tests under Wine, in a test bench of their own (private Wine prefix
# under build/bench, a warm Wine server, Xvfb with a window manager).
#   tools/test.sh [ctest options]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TOV_BUILD_DIR:-$ROOT/build}
"$ROOT/tools/build.sh"

# Native build of the platform-free parts and their tests.
NATIVE=$BUILD/native
[ -f "$NATIVE/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$NATIVE" -j"$(nproc)"

. "$ROOT/tools/wine-env.sh"
cleanup() {
  WINEPREFIX="$TOV_BENCH/prefix" wineserver -k 2>/dev/null || true
  tov_stop_display
}
trap cleanup EXIT INT TERM

echo "-- preparing the Wine test bench"
# One template per prefix kind (tools/prefix-kind.sh), made side by side;
# each test that needs a fresh prefix copies its kind's template.
tov_make_prefix "$TOV_BENCH/template-win64" win64 &
win64=$!
tov_make_prefix "$TOV_BENCH/template-user" user &
user=$!
tov_make_prefix "$TOV_BENCH/template"
wait $win64 && wait $user || { echo "making the template prefixes failed" >&2; exit 1; }
for dpi in 120 144 192; do
  tov_make_dpi_prefix "$TOV_BENCH/template-dpi$dpi" "$TOV_BENCH/template" $dpi ||
    { echo "making the dpi$dpi template failed" >&2; exit 1; }
done
rm -rf "$TOV_BENCH/prefix"
cp -a "$TOV_BENCH/template" "$TOV_BENCH/prefix"
export TOV_WINE_TEMPLATE="$TOV_BENCH/template"
export WINEPREFIX="$TOV_BENCH/prefix"
tov_start_display
# Warm the server and Wine's own background processes now: started inside
# the first test they would hold ctest's output pipe open.
wineserver -k 2>/dev/null || true
wineserver -p
wine wineboot >/dev/null 2>&1

rc=0
(cd "$NATIVE" && ctest --output-on-failure "$@") || rc=1
echo "-- Windows tests (under Wine)"
(cd "$BUILD" && ctest --output-on-failure "$@") || rc=1
exit $rc
