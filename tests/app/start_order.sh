#!/bin/sh
# What loads before the window: GDI+ (with the COM and shell helpers it
# pulls in) loads and decodes the art on a thread of its own while the UI
# thread makes the window; the shell itself (shell32, for the install
# paths) loads only once the window is shown and painted, and before the
# worker starts; a second start loads none of them. Read from Wine's trace
# of the DLLs loaded (with the thread that loaded each) and of the
# installer's own calls of ShowWindow, UpdateWindow and CreateThread (the
# relay trace, limited to those calls made from the installer).
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

DIR=$(mktemp -d "${TMPDIR:-/tmp}/tovorder.XXXXXX")
CLEANUP='rm -rf "$DIR"'
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.ShowWindow;user32.UpdateWindow;kernel32.CreateThread' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Debug' /v RelayFromInclude /t REG_SZ \
  /d "$(basename "$EXE")" /f >/dev/null 2>&1

# traced_start TRACE: starts the installer as start_installer does, its
# trace in TRACE.
traced_start() {
  WINEDEBUG=+pid,+loaddll,+relay wine "$EXE" >/dev/null 2>"$1" &
  INST_PID=$!
}
# own TRACE: the installer's own lines of the trace (Wine's processes that
# the start brings up write theirs there too), in TRACE.own.
own() {
  pid=$(grep -m1 -i -E "$(loaded "$(basename "$EXE" .exe)" exe)" "$1" | cut -d: -f1)
  grep "^${pid:-none}:" "$1" > "$1.own"
}
# at TRACE PATTERN: the number of the first line of the installer's own
# trace matching the extended regular expression (ignoring case), or nothing.
at() { grep -n -m1 -i -E "$2" "$1.own" | cut -d: -f1; }
# loaded NAME [EXTENSION]: the pattern of the trace's line for that DLL's load.
loaded() { echo "Loaded L\".*\\\\\\\\$1\\.${2:-dll}\""; }

note "first start: the art decoded beside the window, then the shell's DLLs, then the worker"
traced_start "$DIR/first.txt"
wait_window || finish
wait_staged
FIRST_PID=$INST_PID
own "$DIR/first.txt"
shown=$(at "$DIR/first.txt" ':Call user32\.ShowWindow\(')
painted=$(at "$DIR/first.txt" ':Ret  user32\.UpdateWindow\(')
# The worker: the first thread started once the window is painted (the
# decoding thread starts before).
worker=$(awk -v from="${painted:-0}" 'NR > from && tolower($0) ~ /:call kernel32\.createthread\(/ {print NR; exit}' \
  "$DIR/first.txt.own")
if [ -z "$shown" ] || [ -z "$painted" ] || [ -z "$worker" ]; then
  fail "the trace lacks ShowWindow ($shown), UpdateWindow ($painted) or CreateThread ($worker)"
else
  [ "$shown" -lt "$painted" ] || fail "the window was painted before it was shown"
  # The thread of a trace line: its second field.
  ui=$(sed -n "${shown}p" "$DIR/first.txt.own" | cut -d: -f2)
  gdip=$(at "$DIR/first.txt" "$(loaded gdiplus)")
  if [ -z "$gdip" ]; then
    fail "gdiplus.dll was not loaded"
  else
    [ "$(sed -n "${gdip}p" "$DIR/first.txt.own" | cut -d: -f2)" != "$ui" ] ||
      fail "gdiplus.dll was loaded by the UI thread, not beside it"
  fi
  for dll in shell32; do
    line=$(at "$DIR/first.txt" "$(loaded $dll)")
    if [ -z "$line" ]; then
      fail "$dll.dll was not loaded before the worker"
    elif [ "$line" -lt "$painted" ]; then
      fail "$dll.dll was loaded before the window was shown and painted"
    elif [ "$line" -gt "$worker" ]; then
      fail "$dll.dll was loaded after the worker started"
    fi
  done
fi

note "second start: no window, no GDI+, no COM, none of the shell's DLLs"
traced_start "$DIR/second.txt"
wait_exit 20
[ "$RC" = 255 ] || fail "second start ended with $RC, not -1"
own "$DIR/second.txt"
[ -s "$DIR/second.txt.own" ] || fail "no trace of the second start"
for dll in gdiplus ole32 combase rpcrt4 shell32 shlwapi shcore; do
  [ -z "$(at "$DIR/second.txt" "$(loaded $dll)")" ] || fail "the second start loaded $dll.dll"
done

INST_PID=$FIRST_PID
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "exit code $RC after close, not -1"
finish
