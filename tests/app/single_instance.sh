#!/bin/sh
# One installer at a time: a second start while the first shows its window
# brings that window to the front (restoring it when minimised), creates no
# window, stages nothing and ends with -1. (A second start while the first
# is installing, its window hidden, is in error_path.sh.)
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

start_installer
wait_window || finish
FIRST_PID=$INST_PID
wait_staged

second_start() {
  start_installer
  wait_exit 20
  [ "$RC" = 255 ] || fail "$1: second start ended with $RC, not -1"
  [ "$(probe count "$TITLE")" = "1 1" ] || fail "$1: windows titled '$TITLE': $(probe count "$TITLE")"
  [ "$(staging_folders)" = 1 ] || fail "$1: the second start staged files"
}

note "second start while the window is up"
second_start "window up"
[ "$(probe foreground)" = "$TITLE" ] || fail "the first window is not in front: '$(probe foreground)'"

note "second start while the window is minimised"
xdotool windowminimize "$WID"
i=0
while [ $i -lt 40 ] && [ -n "$(find_window)" ]; do sleep 0.05; i=$((i + 1)); done
[ -z "$(find_window)" ] || note "(the window manager did not minimise the window)"
second_start "minimised"
wait_window 5 || fail "the minimised window was not brought back"

note "the first installer still works"
INST_PID=$FIRST_PID
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "first installer: exit code $RC after close"
[ "$(staging_folders)" = 0 ] || fail "temporary folder left behind"
finish
