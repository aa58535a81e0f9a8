#!/bin/sh
# The installer window on screen: where it appears, its shape and colours,
# the two image buttons (normal, hot, pressed, tooltips, repeated hovering,
# pressing and dragging out), the names a screen reader reads, Tab and the
# focus cue (none before the keyboard is used) and dragging the window by
# its background. Ends with the close button. Runs at 96 DPI and in the dpi
# kinds of prefix: the points below are 96-DPI client points that the
# helpers scale (guilib.sh), the colours the same at every scale. What the
# keys do is keyboard.sh's.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

FIELD="91 111 210"   # the background's blue field
FRAME="65 70 93"     # the background's one-pixel frame
# The install button at (193,185), 122 x 37; the close button at (482,1), 26 x 22.
INST_FILL="197 203"    # inside the install button, left of the caption
INST_EDGE="193 203"    # its left border column
CLOSE_FIELD="484 3"    # the close button's background
CLOSE_CROSS="494 11"   # the middle of its cross
AWAY="20 240"          # plain field, away from both buttons
# The focus ring's left column, halfway down each button, in device pixels:
# the installer scales each button's place and the ring's inset (2) apart.
INST_RING="$(( $(sc 193) + $(sc 2) )) $(sc 203)"
CLOSE_RING="$(( $(sc 482) + $(sc 2) )) $(sc 11)"

start_installer
wait_window || finish
move_to $AWAY  # the pointer may rest where an earlier test left it

note "DPI awareness and scale"
# Per-monitor aware (the manifest), at the prefix's scale.
[ "$(probe dpi "$TITLE")" = "2 $DPI" ] || fail "awareness and DPI: $(probe dpi "$TITLE"), not 2 $DPI"

note "position, size and shape"
[ "$WW" -eq $((CW + 2)) ] && [ "$WH" -eq $((CH + 2)) ] ||
  fail "window ${WW}x$WH, not ${CW}x$CH with a one-pixel border"
# Centred on the work area (the whole screen here: no panels).
SW=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\).*/\1/p')
SH=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\).*/\2/p')
[ "$WX" -eq $(( SW / 2 - WW / 2 )) ] && [ "$WY" -eq $(( SH / 2 - WH / 2 )) ] ||
  fail "window at $WX,$WY (${WW}x$WH), not centred on ${SW}x$SH"
expect_px "background field" $AWAY $FIELD 0
shot
# The client area is 509 x 260 scaled (CW x CH, in device pixels): the
# skin's frame lies on its four edges and the window border just outside
# them.
MX=$(sc 250); MY=$(sc 130)
for p in "0 $MY" "$((CW - 1)) $MY" "$MX 0" "$MX $((CH - 1))"; do
  near "$(device_px $p)" $FRAME 0 || fail "frame colour not at client ($p): $(device_px $p)"
done
for p in "-1 $MY" "$CW $MY" "$MX -1" "$MX $CH"; do
  near "$(device_px $p)" $FRAME 0 && fail "client area larger than ${CW}x$CH (frame at $p)"
done
near "$(client_px 150 90)" 255 255 255 0 || fail "logo not white at (150,90): $(client_px 150 90)"
# Corners cut by the region: the outermost corner pixels show the screen
# beneath (the same as beside the window); the corner's curve grows with
# the scale, the edges' middles stay.
ROOT=$(px $((WX - 3)) $((WY - 3)))
for c in "$WX $WY" "$((WX + WW - 1)) $WY" "$WX $((WY + WH - 1))" "$((WX + WW - 1)) $((WY + WH - 1))"; do
  [ "$(px $c)" = "$ROOT" ] || fail "corner $c not cut: $(px $c)"
done
# From 1.5x on the curve also cuts each corner's second diagonal pixel (one
# in from both edges), at every corner alike.
if [ "$DPI" -ge 144 ]; then
  for c in "$((WX + 1)) $((WY + 1))" "$((WX + WW - 2)) $((WY + 1))" \
           "$((WX + 1)) $((WY + WH - 2))" "$((WX + WW - 2)) $((WY + WH - 2))"; do
    [ "$(px $c)" = "$ROOT" ] || fail "corner's diagonal pixel $c not cut: $(px $c)"
  done
fi
[ "$(px $WX $((WY + WH / 2)))" = "$ROOT" ] && fail "left edge cut away too"
[ "$(px $((WX + WW / 2)) $WY)" = "$ROOT" ] && fail "top edge cut away too"

note "names for screen readers"
# As MSAA gives them (AccessibleObjectFromWindow, get_accName): the
# window's title, then each button's name by control id.
NAMES=$(probe names "$TITLE")
[ "$NAMES" = "$TITLE
1000 立即安装
1001 关闭" ] || fail "accessible names: $(echo "$NAMES" | tr '\n' '|')"

note "button images"
# White at alpha 38 (normal fill), 70 (hot fill) and 89 (border, and the
# focus ring) over the field.
N_FILL=$(over_white "$FIELD" 38)
H_FILL=$(over_white "$FIELD" 70)
EDGE=$(over_white "$FIELD" 89)
expect_px "install normal fill" $INST_FILL $N_FILL
expect_px "install normal border" $INST_EDGE $EDGE
# The install button has the focus from the start; its cue waits for the
# keyboard.
[ "$(probe focus "$TITLE")" = 1000 ] || fail "focus not on the install button at start: $(probe focus "$TITLE")"
expect_device_px "no focus cue at rest" $INST_RING $N_FILL
expect_px "close normal cross" $CLOSE_CROSS 223 223 223 3
expect_px "close normal background" $CLOSE_FIELD $FIELD

move_to $INST_FILL
expect_px "install hot fill" $INST_FILL $H_FILL
expect_px "install hot border" $INST_EDGE $EDGE
# The hot image's rows above the pointer: the tooltip, which shows below
# the pointer after a moment, reaches into the button's lower rows at the
# larger scales.
shot; crop /tmp/tov-hot1.$$.png 193 185 122 17
# The tooltip shows after a moment.
i=0
while [ $i -lt 40 ] && ! probe tooltips | grep -qx '立即安装'; do sleep 0.1; i=$((i + 1)); done
probe tooltips | grep -qx '立即安装' || fail "no tooltip 立即安装 over the install button"

move_to $AWAY
expect_px "install normal again" $INST_FILL $N_FILL
shot; crop /tmp/tov-normal1.$$.png 193 185 122 37

note "ten hover cycles"
n=0
while [ $n -lt 10 ]; do
  move_to $INST_FILL
  expect_px "hot, cycle $n" $INST_FILL $H_FILL 8
  move_to $AWAY
  expect_px "normal, cycle $n" $INST_FILL $N_FILL 8
  n=$((n + 1))
done
shot; crop /tmp/tov-normal10.$$.png 193 185 122 37
same /tmp/tov-normal1.$$.png /tmp/tov-normal10.$$.png || fail "normal image changed after ten hovers"
move_to $INST_FILL
expect_px "hot after ten cycles" $INST_FILL $H_FILL
shot; crop /tmp/tov-hot10.$$.png 193 185 122 17
same /tmp/tov-hot1.$$.png /tmp/tov-hot10.$$.png || {
  cp /tmp/tov-hot1.$$.png "$TOV_BUILD_DIR/window-hot1.png"
  cp /tmp/tov-hot10.$$.png "$TOV_BUILD_DIR/window-hot10.png"
  fail "hot image changed after ten hovers (build/window-hot1.png, window-hot10.png)"
}
rm -f /tmp/tov-*.$$.png

note "pressing and dragging out"
xdotool mousedown 1
expect_px "install pressed: no border" $INST_EDGE $N_FILL
expect_px "install pressed fill" $INST_FILL $N_FILL
move_to $AWAY
expect_px "dragged out: normal border" $INST_EDGE $EDGE
expect_px "dragged out: normal fill" $INST_FILL $N_FILL
move_to $INST_FILL
expect_px "dragged back: pressed" $INST_EDGE $N_FILL
move_to $AWAY
expect_px "dragged out again" $INST_EDGE $EDGE
xdotool mouseup 1
sleep 1
[ -n "$(find_window)" ] && kill -0 $INST_PID 2>/dev/null || fail "releasing outside the button did something"

note "close button"
move_to $CLOSE_CROSS
expect_px "close hot cross" $CLOSE_CROSS 255 255 255 3
expect_px "close hot background" $CLOSE_FIELD $FIELD
i=0
while [ $i -lt 40 ] && ! probe tooltips | grep -qx '关闭'; do sleep 0.1; i=$((i + 1)); done
probe tooltips | grep -qx '关闭' || fail "no tooltip 关闭 over the close button"
xdotool mousedown 1
expect_px "close pressed background" $CLOSE_FIELD 255 87 87
move_to $AWAY
expect_px "close dragged out" $CLOSE_FIELD $FIELD
expect_px "close dragged out cross" $CLOSE_CROSS 223 223 223 3
xdotool mouseup 1

note "Tab and the focus cue"
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
[ "$(probe focus "$TITLE")" = 1000 ] || fail "focus not on the install button: $(probe focus "$TITLE")"
# Active, focused, hovered and pressed with the mouse: still no cue.
expect_device_px "no focus cue after the mouse" $INST_RING $N_FILL
xdotool key Tab
i=0; while [ $i -lt 30 ] && [ "$(probe focus "$TITLE")" != 1001 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(probe focus "$TITLE")" = 1001 ] || fail "Tab did not move the focus to the close button"
expect_device_px "close button focused: its ring" $CLOSE_RING $EDGE 3
expect_device_px "install button not focused: no ring" $INST_RING $N_FILL
xdotool key Tab
i=0; while [ $i -lt 30 ] && [ "$(probe focus "$TITLE")" != 1000 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(probe focus "$TITLE")" = 1000 ] || fail "Tab did not move the focus back to the install button"
expect_device_px "install button focused: its ring" $INST_RING $(over_white "$N_FILL" 89) 3
expect_device_px "close button not focused: no ring" $CLOSE_RING $FIELD

note "dragging the background"
OX=$WX; OY=$WY
move_to $AWAY
xdotool mousedown 1
xdotool mousemove_relative -- 40 25
sleep 0.3
xdotool mousemove_relative -- 20 10
sleep 0.3
xdotool mouseup 1
i=0
while [ $i -lt 40 ]; do
  read_geometry
  [ "$WX" -eq $((OX + 60)) ] && [ "$WY" -eq $((OY + 35)) ] && break
  sleep 0.1; i=$((i + 1))
done
[ "$WX" -eq $((OX + 60)) ] && [ "$WY" -eq $((OY + 35)) ] ||
  fail "dragging the background moved the window from $OX,$OY to $WX,$WY, not by 60,35"

note "close"
move_to $CLOSE_CROSS
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "exit code $RC after close, not -1"
finish
