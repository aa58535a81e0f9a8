#!/bin/sh
# Every way out of the installer ends the process with -1 and removes the
# staged temporary folder: the close button and Alt+F4 (WM_CLOSE) install
# nothing; the install button installs, starts the product, then ends; a
# close from outside while the hidden window installs (end task, log-off)
# waits for the install to finish.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

APP_PATHS='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\tovelin.exe'
UNINSTALL='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}'
INSTALL_DIR=$(roaming_dir)/Tovelin
PROGRAMS="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tovelin"
DESKTOP="$WINEPREFIX/drive_c/users/Public/Desktop"

nothing_installed() {
  [ -e "$INSTALL_DIR" ] && fail "$1: install folder exists"
  reg32 query "$APP_PATHS" >/dev/null 2>&1 && fail "$1: App Paths entry written"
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

note "close with the staging folder swapped for a link to a folder of the user's"
MINE=$(mktemp -d "${TMPDIR:-/tmp}/tovmine.XXXXXX")
CLEANUP='rm -rf "$MINE"'
echo keep > "$MINE/keep.txt"
start_installer
wait_window || finish
wait_staged
STAGE=$(ls -d "$(temp_dir)"/*/ | head -1)
STAGE=${STAGE%/}
mv "$STAGE" "$MINE/staged"
ln -s "$MINE" "$STAGE"
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "swapped staging folder: exit code $RC, not -1"
[ "$(cat "$MINE/keep.txt" 2>/dev/null)" = keep ] && [ -d "$MINE/staged/tovbox" ] ||
  fail "the close deleted what the link points to"
# Windows removes the link; Wine 8 cannot remove a link to a folder that is
# not empty, so there it may stay.
rm -f "$STAGE"

note "install"
start_and_install || finish
wait_gone 2 || fail "the window did not hide at once on install"
wait_exit 60
[ "$RC" = 255 ] || fail "install: exit code $RC, not -1"
[ "$(staging_folders)" = 0 ] || fail "install: temporary folder left behind"
for f in tovelin.exe UnInst.exe; do
  [ -f "$INSTALL_DIR/$f" ] || fail "install: $f not in the install folder"
done
reg32 query "$APP_PATHS" >/dev/null 2>&1 || fail "install: no App Paths entry"
reg32 query "$UNINSTALL" >/dev/null 2>&1 || fail "install: no uninstall entry"
# The entry as Programs and Features and deployment tools read it.
value() { reg32 query "$UNINSTALL" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *\(REG_[A-Z_]*\) *//p"; }
WIN_DIR="C:\\users\\$USER\\AppData\\Roaming\\Tovelin"
[ "$(value QuietUninstallString)" = "\"$WIN_DIR\\UnInst.exe\" /S" ] ||
  fail "install: QuietUninstallString is '$(value QuietUninstallString)'"
[ "$(value DisplayIcon)" = "\"$WIN_DIR\\tovelin.exe\",0" ] || fail "install: DisplayIcon is '$(value DisplayIcon)'"
[ "$(value InstallDate)" = "$(date +%Y%m%d)" ] || fail "install: InstallDate is '$(value InstallDate)'"
[ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "install: NoModify/NoRepair not 1"
KIB=$(( ( $(stat -c %s "$INSTALL_DIR/tovelin.exe") + $(stat -c %s "$INSTALL_DIR/UnInst.exe") + 1023 ) / 1024 ))
[ "$(value EstimatedSize)" = "$(printf 0x%x $KIB)" ] || fail "install: EstimatedSize is '$(value EstimatedSize)', not $KIB KiB"
if [ "$TOV_PREFIX_KIND" = win64 ]; then
  # What a 64-bit program reads: the uninstall entry only under Wow6432Node
  # (Programs and Features reads both views), App Paths in both views.
  [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] || fail "not a 64-bit prefix"
  wine reg query "$UNINSTALL" /reg:64 >/dev/null 2>&1 && fail "install: uninstall entry in the 64-bit view"
  wine reg query 'HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}' \
    /reg:64 >/dev/null 2>&1 ||
    fail "install: no uninstall entry under Wow6432Node"
  wine reg query "$APP_PATHS" /reg:64 >/dev/null 2>&1 || fail "install: App Paths not seen by 64-bit programs"
fi
for l in "$PROGRAMS/Tovelin.lnk" "$PROGRAMS/卸载Tovelin.lnk" "$DESKTOP/Tovelin.lnk"; do
  [ -f "$l" ] || fail "install: link $l missing"
done
# The installed product was started: its window is up.
wait_product
# Windows of the product, by the Unix process that shows them (X window ids
# are reused by the next program).
product_pids() {
  for w in $(xdotool search --onlyvisible --name '^Tovelin$' 2>/dev/null); do
    xdotool getwindowpid "$w" 2>/dev/null
  done
}
OLD_PRODUCT=$(product_pids | head -1)
[ -n "$OLD_PRODUCT" ] || fail "install: the product is not running"

note "a close from outside during a reinstall over the running product"
start_and_install || finish
wait_gone 2 || fail "the window did not hide at once on install"
# The worker now ends the running product and pauses before replacing it.
probe close "$TITLE" || fail "the installer had already ended: the close came too late to test"
wait_exit 60
[ "$RC" = 255 ] || fail "close during the install: exit code $RC, not -1"
[ "$(staging_folders)" = 0 ] || fail "close during the install: temporary folder left behind"
[ -f "$INSTALL_DIR/tovelin.exe" ] || fail "close during the install: the product is not installed"
i=0
NEW_PRODUCT=
while [ $i -lt 100 ] && [ -z "$NEW_PRODUCT" ]; do
  NEW_PRODUCT=$(product_pids | grep -vx "$OLD_PRODUCT" | head -1)
  sleep 0.1; i=$((i + 1))
done
[ -n "$NEW_PRODUCT" ] || fail "close during the install: the product was not started again"
# (An ended process may stay a zombie here: no init reaps it in a container.)
grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$OLD_PRODUCT/status" &&
  fail "close during the install: the old product still runs ($(grep -s '^State' "/proc/$OLD_PRODUCT/status"); $(tr '\0' ' ' < "/proc/$OLD_PRODUCT/cmdline"))"
finish
