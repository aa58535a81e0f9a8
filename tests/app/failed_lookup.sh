#!/bin/sh
# The user's application-data folder cannot be looked up: it is redirected
# (through the user's shell folders, as Windows' folder redirection does) to
# a network share that is offline. The install has no folder to go to: the
# error message, the window back, and nothing written anywhere (no folder,
# no file at a drive root or in the current folder, no registry entry, no
# link).
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovlookup.XXXXXX")
CLEANUP='rm -rf "$WORK"'
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v AppData \
  /t REG_EXPAND_SZ /d '\\offline-server\profiles\%USERNAME%\AppData\Roaming' /f >/dev/null 2>&1 ||
  { fail "reg add"; finish; }

files() { (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort); }
wineserver -w
files > "$WORK/before"

# From a folder of its own, so that a path relative to the current drive or
# folder would show there.
mkdir "$WORK/cwd"
cd "$WORK/cwd"
start_installer
wait_window || finish
wait_staged
move_to 197 203
xdotool click 1

wait_error_box || { kill "$INST_PID"; finish; }
xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus "$BOX"
xdotool key Return
wait_window 10 || finish
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "exit code $RC after close, not -1"

wineserver -w
files > "$WORK/after"
diff "$WORK/before" "$WORK/after" || fail "files changed under drive_c (< before, > after)"
[ -z "$(ls -A "$WORK/cwd")" ] || fail "files in the current folder: $(ls -A "$WORK/cwd")"
[ -e /Tovelin ] && fail "a Tovelin folder at the root of drive Z:"
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\tovelin.exe' \
           'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}'; do
  reg32 query "$key" >/dev/null 2>&1 && fail "registry key written: $key"
done
finish
