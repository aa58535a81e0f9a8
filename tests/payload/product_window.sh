#!/bin/sh
# The product: a normal window titled "Tovelin" that shows the product's
# name and its version, and that closes normally (the process then ends
# with exit code 0).
#   product_window.sh TOVELIN_EXE
set -e
EXE=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovprod.XXXXXX")
PID=
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

wine "$EXE" &
PID=$!

# The window, once mapped (at most 30 s).
wid=
i=0
while [ -z "$wid" ]; do
  wid=$(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null | head -1)
  i=$((i + 1)); [ $i -gt 300 ] && fail "no window titled Tovelin"
  [ -z "$wid" ] && sleep 0.1
done
[ "$(xdotool getwindowname "$wid")" = "Tovelin" ] || fail "title"

# The client area on the screen (xwininfo's absolute position: xdotool's
# is off by the frame for a window that the window manager has framed).
info=$(xwininfo -id "$wid")
X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
[ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 150 ] || fail "window too small: ${WIDTH}x$HEIGHT"

# The client area is the window background with two centred lines of dark
# text: the name above the middle, the version below it. Dark pixels are
# counted in bands; margins must stay clear.
sleep 0.5
import -window root "$WORK/shot.png"
dark() {  # dark fraction of a box: x y w h (relative to the client area)
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -colorspace gray \
    -threshold 50% -format '%[fx:1-mean]' info:
}
half=$((HEIGHT / 2))
name=$(dark $((WIDTH / 4)) $((half - 50)) $((WIDTH / 2)) 45)
version=$(dark $((WIDTH / 4)) $((half + 2)) $((WIDTH / 2)) 30)
margin=$(dark 0 0 $((WIDTH / 6)) "$HEIGHT")
echo "dark: name band $name, version band $version, left margin $margin"
awk "BEGIN { exit !($name > 0.05 && $name < 0.6) }" || fail "no name text above the middle"
awk "BEGIN { exit !($version > 0.01 && $version < $name) }" || fail "no smaller version text below it"
awk "BEGIN { exit !($margin == 0) }" || fail "something drawn in the margin"

# Closing it the normal way (the window manager's close) ends the program.
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
rc=0
wait "$PID" || rc=$?
PID=
[ "$rc" -eq 0 ] || fail "exit code $rc after close"
echo "ok: window shown, closed normally"
