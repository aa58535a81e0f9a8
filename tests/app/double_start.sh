#!/bin/sh
# One installer at a time, also when it is started twice in quick
# succession, before the first one's window is up: at each spacing exactly
# one installer window ever shows, the other start makes none and ends by
# itself while that window is up, and the window is in front. A start
# waits for the window only while the first installer lives: one that ends
# without a window (its mutex abandoned) or hangs without one lets the next
# start go on as the only one. (Every run exits with -1, so exit codes
# prove nothing here.)
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

WORK=$(mktemp -d)
CLEANUP="$CLEANUP; rm -rf '$WORK'"

# Samples the number of visible installer windows until $WORK/stop exists.
watch_windows() {
  while [ ! -e "$WORK/stop" ]; do
    xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | wc -l
    sleep 0.02
  done >"$WORK/seen"
}

# alive PID: whether that process of ours still runs (a zombie not yet
# reaped has ended).
alive() {
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

# Closes the installer INST_PID through its close button and waits for it.
close_installer() {
  move_to 494 11
  xdotool click 1
  wait_exit
}

for gap in 0 0.04 0.1 0.2; do
  note "two starts $gap s apart"
  # Off the window's place: over the close button a tooltip comes up, which
  # Wine then reports as the foreground window.
  xdotool mousemove 0 0
  rm -f "$WORK/stop"
  watch_windows &
  WATCH=$!
  wine "$EXE" >/dev/null 2>&1 &
  A=$!
  sleep "$gap"
  wine "$EXE" >/dev/null 2>&1 &
  B=$!
  # One of them ends by itself; which one took the mutex first is the
  # system's choice when they start together.
  i=0
  while [ $i -lt 400 ] && alive $A && alive $B; do sleep 0.05; i=$((i + 1)); done
  if alive $A && alive $B; then
    fail "$gap: neither start ended"
    INST_PID=$B; wait_window 1 && close_installer
    INST_PID=$A
  elif alive $A; then
    INST_PID=$A
  else
    INST_PID=$B
  fi
  if wait_window 10; then
    owner=$(xdotool getwindowpid "$WID" 2>/dev/null)
    [ "$owner" = "$INST_PID" ] || fail "$gap: the window is of process $owner, not of the installer that runs on ($INST_PID)"
    [ "$(probe foreground)" = "$TITLE" ] || fail "$gap: the window is not in front: '$(probe foreground)'"
    [ "$(staging_folders)" = 1 ] || fail "$gap: $(staging_folders) staging folders"
    close_installer
  fi
  touch "$WORK/stop"
  wait $WATCH
  most=$(sort -n "$WORK/seen" | tail -n 1)
  [ "$most" = 1 ] || fail "$gap: at most $most installer windows showed at once (one expected)"
  [ "$(staging_folders)" = 0 ] || fail "$gap: staging folder left behind"
  wait $A $B 2>/dev/null
done

# hold MS: a process that takes the installer's mutex and ends after MS
# without a window; HOLDER is its pid once it holds the mutex.
hold() {
  wine "$PROBE" hold "$TITLE" "$1" >"$WORK/held" 2>/dev/null &
  HOLDER=$!
  i=0
  while [ $i -lt 200 ] && ! grep -q held "$WORK/held"; do sleep 0.05; i=$((i + 1)); done
  grep -q held "$WORK/held" || fail "the mutex was not taken"
}

note "the first ends without a window"
hold 1500
start_installer
if wait_window 20; then
  alive $HOLDER && fail "the window showed while the mutex was held"
  close_installer
fi
wait $HOLDER

note "the first hangs without a window"
hold 60000
start_installer
if wait_window 20; then
  alive $HOLDER || fail "the holder ended before the wait ran out"
  close_installer
fi
kill $HOLDER 2>/dev/null
wait $HOLDER 2>/dev/null
finish
