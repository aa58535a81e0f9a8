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

note "second start while the window is up"
second_start "window up" "1 1"
[ "$(probe foreground)" = "$TITLE" ] || fail "the first window is not in front: '$(probe foreground)'"

note "second start while the window is minimised"
xdotool windowminimize "$WID"
i=0
while [ $i -lt 40 ] && [ -n "$(find_window)" ]; do sleep 0.05; i=$((i + 1)); done
[ -z "$(find_window)" ] || note "(the window manager did not minimise the window)"
second_start "minimised" "1 1"
wait_window 5 || fail "the minimised window was not brought back"

note "the first installer still works"
INST_PID=$FIRST_PID
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "first installer: exit code $RC after close"
[ "$(staging_folders)" = 0 ] || fail "temporary folder left behind"
finish
