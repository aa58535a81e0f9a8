# Sourced by the GUI test scripts: drives the real TovelinSetup.exe under
# Wine on the test display and reads the screen. Coordinates given to the
# helpers are in the installer window's client pixels at 96 DPI unless they
# say otherwise; in a prefix of another display scale (the dpi kinds of
# tools/prefix-kind.sh) they are scaled as the installer scales its layout.
# Every wait polls quickly and gives up after a bound.
TITLE='Tovelin 安装'
EXE=$TOV_BUILD_DIR/app/TovelinSetup.exe
PROBE=$TOV_BUILD_DIR/tests/ui/uiprobe.exe
SHOT=${TMPDIR:-/tmp}/tovshot.$$.png
FAILED=0
CLEANUP=:  # scripts add their own clean-up here
. "$TOV_SOURCE_DIR/tools/prefix-kind.sh"
DPI=$(tov_kind_dpi "${TOV_PREFIX_KIND:-win32}")

# sc N: a 96-DPI length in device pixels at DPI, rounded half away from zero
# (as the installer's MulDiv).
sc() {
  if [ "$1" -lt 0 ]; then echo $(( -((-$1 * DPI * 2 + 96) / 192) )); else echo $(( ($1 * DPI * 2 + 96) / 192 )); fi
}
# The client area: 509 x 260 at 96 DPI.
CW=$(sc 509)
CH=$(sc 260)
trap 'rm -f "$SHOT"; eval "$CLEANUP"' EXIT

# Re-runs the calling script in a fresh copy of the template prefix.
in_fresh_prefix() {
  if [ -z "$TOV_IN_FRESH_PREFIX" ]; then
    TOV_IN_FRESH_PREFIX=1 exec "$TOV_SOURCE_DIR/tools/in-fresh-prefix.sh" sh "$0" "$@"
  fi
}

# The first failure keeps the screen as it was then, for a look afterwards:
# <build>/<script>-failed.png.
fail() {
  echo "FAIL: $*" >&2
  if [ "$FAILED" = 0 ] && import -window root "$SHOT" 2>/dev/null; then
    cp "$SHOT" "$TOV_BUILD_DIR/$(basename "$0" .sh)-failed.png" &&
      echo "   screen kept in $TOV_BUILD_DIR/$(basename "$0" .sh)-failed.png" >&2
  fi
  FAILED=1
}
note() { echo "-- $*"; }
finish() {
  [ "$FAILED" = 0 ] && echo "PASS" && exit 0
  exit 1
}

# The prefix's temporary folder (the installer stages below it).
temp_dir() { echo "$WINEPREFIX/drive_c/users/$USER/Temp"; }
roaming_dir() { echo "$WINEPREFIX/drive_c/users/$USER/AppData/Roaming"; }

# start_installer [EXE]: starts it in the background; INST_PID is the wine
# process, whose exit code wait_exit collects.
start_installer() {
  wine "${1:-$EXE}" >/dev/null 2>&1 &
  INST_PID=$!
}

# find_window: WID of the visible installer window, or nothing.
find_window() { xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -1; }

# wait_window [seconds]: waits for the installer window and sets WID, its
# outer geometry WX WY WW WH and its client origin CX CY; returns once Wine
# has the window where X shows it (see wine_place_matches).
wait_window() {
  i=0
  n=$(( ${1:-30} * 20 ))
  WID=
  while [ $i -lt $n ]; do
    WID=$(find_window)
    [ -n "$WID" ] && break
    sleep 0.05
    i=$((i + 1))
  done
  [ -n "$WID" ] || { fail "no installer window"; return 1; }
  read_geometry
  wine_place_matches
}

# Wine keeps its own record of where a window is (what clicks are hit-tested
# against) and updates it from the window manager's X events. Openbox puts a
# window it starts to manage into a new frame, made at 0,0, and moves the
# frame into place a moment later. If Wine's UI thread handles the window's
# last ConfigureNotify in that gap (it is late when the machine is busy),
# it asks the X server where the window is, gets 0,0 and moves its record
# there (WINEDEBUG=+event: "moving from (385,381) to (0,0)"). Nothing puts
# it back: the window shows where X has it, but every click on it lands on
# the desktop under Wine's record, and the pointer over a button shows no
# hover. The installer has no part in it: it positions the window before
# showing it and never moves it. A move request to the place the window
# already has makes openbox confirm the place with a synthetic
# ConfigureNotify, which Wine takes as it is.
wine_place_matches() {
  want="$WX $WY $WW $WH"
  got=$(probe rect "$TITLE")
  [ "$got" = "$want" ] && return 0
  note "Wine has the window at ($got), X at ($want): the window manager is asked to confirm the place"
  xdotool windowmove "$WID" "$WX" "$WY"
  i=0
  while [ $i -lt 50 ]; do
    got=$(probe rect "$TITLE")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  fail "Wine has the window at ($got), X at ($want)"
  return 1
}

read_geometry() {
  info=$(xwininfo -id "$WID")
  WX=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  WY=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WW=$(echo "$info" | sed -n 's/.*Width: *//p')
  WH=$(echo "$info" | sed -n 's/.*Height: *//p')
  # The border is the same on all sides.
  CX=$((WX + (WW - CW) / 2))
  CY=$((WY + (WH - CH) / 2))
}

# wait_gone [seconds]: waits until no visible installer window is left.
wait_gone() {
  i=0
  n=$(( ${1:-10} * 20 ))
  while [ $i -lt $n ]; do
    [ -z "$(find_window)" ] && return 0
    sleep 0.05
    i=$((i + 1))
  done
  return 1
}

# wait_exit [seconds]: waits for the installer process; sets RC.
wait_exit() {
  i=0
  n=$(( ${1:-30} * 20 ))
  while kill -0 "$INST_PID" 2>/dev/null && [ $i -lt $n ]; do
    sleep 0.05
    i=$((i + 1))
  done
  if kill -0 "$INST_PID" 2>/dev/null; then
    fail "the installer did not end"
    RC=none
    return 1
  fi
  wait "$INST_PID"
  RC=$?
}

# The screen as it is now; px X Y prints "R G B" of a screen pixel of it.
shot() { import -window root "$SHOT"; }
px() {
  convert "$SHOT" -format "%[fx:int(255*p{$1,$2}.r+.5)] %[fx:int(255*p{$1,$2}.g+.5)] %[fx:int(255*p{$1,$2}.b+.5)]" info:
}

# near "R G B" R G B [tolerance]: whether the colours differ by at most the
# tolerance (default 2) in every channel.
near() {
  echo "$1 $2 $3 $4 ${5:-2}" |
    awk '{ for (i = 1; i <= 3; i++) { d = $i - $(i + 3); if (d < 0) d = -d; if (d > $7) exit 1 } }'
}

# expect_px WHAT X Y R G B [tolerance]: waits (up to 5 s) until the client
# pixel X Y shows the colour; fails with WHAT otherwise. expect_device_px is
# the same for a client point in device pixels.
expect_px() {
  what=$1; x=$(sc $2); y=$(sc $3); shift 3
  expect_device_px "$what" "$x" "$y" "$@"
}
expect_device_px() {
  what=$1; x=$(( CX + $2 )); y=$(( CY + $3 )); want="$4 $5 $6"; tol=${7:-2}
  i=0
  while :; do
    shot
    got=$(px $x $y)
    near "$got" $want $tol && return 0
    i=$((i + 1))
    [ $i -ge 50 ] && break
    sleep 0.1
  done
  fail "$what: client pixel ($2,$3) in device pixels is ($got), expected ($want)"
  return 1
}

# client_px X Y: the colour of a client pixel in the last screenshot;
# device_px X Y: the same for a client point in device pixels.
client_px() { px $(( CX + $(sc $1) )) $(( CY + $(sc $2) )); }
device_px() { px $(( CX + $1 )) $(( CY + $2 )); }

# Blends white at alpha A (of 255) over "R G B": the colour a translucent
# white skin pixel must show over it.
over_white() {
  set -- $1 $2 $3 $4
  echo "$(( ($1 * (255 - $4) + 255 * $4 + 127) / 255 )) $(( ($2 * (255 - $4) + 255 * $4 + 127) / 255 )) $(( ($3 * (255 - $4) + 255 * $4 + 127) / 255 ))"
}

# Moves the pointer to a client point.
move_to() { xdotool mousemove $(( CX + $(sc $1) )) $(( CY + $(sc $2) )); }

# crop NAME X Y W H: saves a client rectangle of the last screenshot.
crop() { convert "$SHOT" -crop "$(sc $4)x$(sc $5)+$(( CX + $(sc $2) ))+$(( CY + $(sc $3) ))" +repage "$1"; }
# same A B: whether two images are identical pixel for pixel.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

probe() { wine "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

# The installer is a 32-bit program: its HKLM\Software keys are in the
# 32-bit registry view (in a 64-bit prefix, under Wow6432Node), where these
# read them: reg32 query KEY, reg32 export KEY FILE /y.
reg32() { wine reg "$@" /reg:32; }

# Waits for the staging of the running installer to have finished: both
# programs unpacked under the temporary folder.
wait_staged() {
  i=0
  while [ $i -lt 600 ]; do
    if ls "$(temp_dir)"/*/tovbox/UnInst.exe >/dev/null 2>&1 &&
       ls "$(temp_dir)"/*/tovbox/tovelin.exe >/dev/null 2>&1; then
      # The files are written; the staged flag follows right after.
      sleep 0.5
      return 0
    fi
    sleep 0.05
    i=$((i + 1))
  done
  fail "staging did not finish"
  return 1
}

# The installed product's window: whether one shows, and waiting (up to
# 10 s) for one.
product_running() { [ -n "$(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null)" ]; }
wait_product() {
  i=0
  while [ $i -lt 100 ] && ! product_running; do sleep 0.1; i=$((i + 1)); done
  product_running
}

# start_and_install [EXE]: starts the installer, waits for its window and
# for staging, and clicks the install button.
start_and_install() {
  start_installer "$@"
  wait_window || return 1
  wait_staged
  move_to 197 203
  xdotool click 1
}

# wait_error_box: waits (up to 10 s) for the install's error message and
# checks its text; sets BOX. Fails and returns 1 when none shows.
wait_error_box() {
  i=0
  BOX=
  while [ $i -lt 200 ] && [ -z "$BOX" ]; do
    BOX=$(xdotool search --onlyvisible --name '^错误$' 2>/dev/null | head -1)
    sleep 0.05; i=$((i + 1))
  done
  [ -n "$BOX" ] || { fail "no error message box"; return 1; }
  probe texts '错误' | grep -qx '无法将文件放入安装目录，请选择其它目录后再安装。' ||
    fail "message text: $(probe texts '错误')"
}

staging_folders() { ls -d "$(temp_dir)"/*/ 2>/dev/null | wc -l; }

# A second start while the first installer runs: it must end with -1, make
# no window and stage nothing. WINDOWS is what `probe count` must then say
# of the first one's ("1 1" shown, "1 0" hidden); WHAT names the case.
#   second_start WHAT WINDOWS
second_start() {
  start_installer
  wait_exit 20
  [ "$RC" = 255 ] || fail "$1: second start ended with $RC, not -1"
  [ "$(probe count "$TITLE")" = "$2" ] || fail "$1: windows titled '$TITLE': $(probe count "$TITLE")"
  [ "$(staging_folders)" = 1 ] || fail "$1: the second start staged files"
}
