#!/bin/sh
# The whole round trip with the built installer: install through its window
# (the product starts), uninstall with "UnInst.exe /S" while the product
# runs, and the prefix is as before the install (files, links, registry)
# but for a file the user added to the install folder, which survives with
# its folder; the uninstaller's own file is gone once it has ended. Then the
# same again: a second install leaves exactly what the first left, and its
# uninstall brings back the prefix of before.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

INSTALL_DIR=$(roaming_dir)/Tovelin
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovrt.XXXXXX")
CLEANUP='rm -rf "$WORK"'
KEYS='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall
HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths'

# What an install can change: every path under the users' and the shared
# folders (links, programs, temporary files), and the two registry lists.
state() {
  (cd "$WINEPREFIX/drive_c" && find users ProgramData | LC_ALL=C sort)
  echo "$KEYS" | while read -r key; do
    reg32 export "$key" "$WORK/key.reg" /y >/dev/null 2>&1 &&
      iconv -f UTF-16 -t UTF-8 "$WORK/key.reg" | tr -d '\r'
  done
}


install() {
  start_installer
  wait_window || finish
  wait_staged
  # The window hides at once on the click; a click that does not hide it
  # is a failure of its own (the screen is kept).
  move_to 197 203
  xdotool click 1
  # Either way, end here rather than go on with a prefix whose installer
  # still runs.
  if ! wait_gone 5; then
    fail "$1: the click on the install button did not hide the window"
    kill "$INST_PID" 2>/dev/null
    finish
  fi
  wait_exit 60 || { kill "$INST_PID" 2>/dev/null; finish; }
  wait_product
  [ -f "$INSTALL_DIR/tovelin.exe" ] && [ -f "$INSTALL_DIR/UnInst.exe" ] ||
    { fail "$1: the programs are not installed"; finish; }
  product_running || fail "$1: the installed product does not run"
}

# Uninstalls silently and waits for every process of the prefix to end (the
# uninstaller's removal copy among them); then a restart, at which the copy
# in the temporary folder goes as scheduled.
uninstall() {
  wine "$INSTALL_DIR/UnInst.exe" /S
  rc=$?
  [ "$rc" = 0 ] || fail "$1: UnInst.exe /S exit code $rc"
  wineserver -w
  product_running && fail "$1: the product still runs"
  [ -e "$INSTALL_DIR/UnInst.exe" ] && fail "$1: the uninstaller's own file is left"
  wine wineboot -r >/dev/null 2>&1
  wineserver -w
}

note "state before"
state > "$WORK/before"

note "install, add a file of the user's, uninstall while the product runs"
install "first install"
state > "$WORK/installed"
echo "mine" > "$INSTALL_DIR/notes.txt"
uninstall "first uninstall"
state > "$WORK/after"
[ "$(cat "$INSTALL_DIR/notes.txt" 2>/dev/null)" = mine ] || fail "the user's file is gone"
# Expected: before, plus the user's file and its folder.
{ cat "$WORK/before"; echo "users/$USER/AppData/Roaming/Tovelin"
  echo "users/$USER/AppData/Roaming/Tovelin/notes.txt"; } > "$WORK/expected.tmp"
(sed -n '/^users\|^ProgramData/p' "$WORK/expected.tmp" | LC_ALL=C sort
 sed '/^users\|^ProgramData/d' "$WORK/expected.tmp") > "$WORK/expected"
diff "$WORK/expected" "$WORK/after" || fail "first round trip: the prefix differs (< expected, > found)"

note "install again into the same place, uninstall again"
rm -rf "$INSTALL_DIR"
install "second install"
state > "$WORK/installed2"
diff "$WORK/installed" "$WORK/installed2" ||
  fail "the second install differs from the first (< first, > second)"
uninstall "second uninstall"
state > "$WORK/after2"
diff "$WORK/before" "$WORK/after2" || fail "second round trip: the prefix differs (< before, > found)"
finish
