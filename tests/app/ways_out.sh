#!/bin/sh
# Every way out of the installer ends the process with -1 and removes the
# staged temporary folder: the close button and Alt+F4 (WM_CLOSE) install
# nothing; the install button installs, starts the product, then ends.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

APP_PATHS='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\tovelin.exe'
UNINSTALL='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}'
INSTALL_DIR=$(roaming_dir)/Tovelin
PROGRAMS="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tovelin"
DESKTOP="$WINEPREFIX/drive_c/users/Public/Desktop"

nothing_installed() {
  [ -e "$INSTALL_DIR" ] && fail "$1: install folder exists"
  wine reg query "$APP_PATHS" >/dev/null 2>&1 && fail "$1: App Paths entry written"
  [ -e "$PROGRAMS" ] && fail "$1: program group created"
  return 0
}

# Each run: start, wait until staging has finished, leave one way, check.
note "close button"
start_installer
wait_window || finish
wait_staged
[ "$(staging_folders)" = 1 ] || fail "expected one staging folder, found $(staging_folders)"
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "close button: exit code $RC, not -1"
[ "$(staging_folders)" = 0 ] || fail "close button: temporary folder left behind"
nothing_installed "close button"

note "Alt+F4"
start_installer
wait_window || finish
wait_staged
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
xdotool key alt+F4
wait_exit
[ "$RC" = 255 ] || fail "Alt+F4: exit code $RC, not -1"
[ "$(staging_folders)" = 0 ] || fail "Alt+F4: temporary folder left behind"
nothing_installed "Alt+F4"

note "install"
start_installer
wait_window || finish
wait_staged
move_to 197 203
xdotool click 1
wait_gone 2 || fail "the window did not hide at once on install"
wait_exit 60
[ "$RC" = 255 ] || fail "install: exit code $RC, not -1"
[ "$(staging_folders)" = 0 ] || fail "install: temporary folder left behind"
for f in tovelin.exe UnInst.exe; do
  [ -f "$INSTALL_DIR/$f" ] || fail "install: $f not in the install folder"
done
wine reg query "$APP_PATHS" >/dev/null 2>&1 || fail "install: no App Paths entry"
wine reg query "$UNINSTALL" >/dev/null 2>&1 || fail "install: no uninstall entry"
for l in "$PROGRAMS/Tovelin.lnk" "$PROGRAMS/卸载Tovelin.lnk" "$DESKTOP/Tovelin.lnk"; do
  [ -f "$l" ] || fail "install: link $l missing"
done
# The installed product was started: its window is up.
i=0
while [ $i -lt 100 ] && [ -z "$(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null)" ]; do
  sleep 0.1; i=$((i + 1))
done
[ -n "$(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null)" ] ||
  fail "install: the product is not running"
finish
