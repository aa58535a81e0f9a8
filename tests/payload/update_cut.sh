#!/bin/sh
# An update cut off at any moment leaves each installed program the old one
# or the new one, whole, and the next install puts right what the cut left.
# The old version is the built installer's, installed and running; the new
# one an installer whose main program is 96 MiB (so that each step after
# the click takes long enough to be caught). Every process of the prefix is killed at once (a power cut, for
# the files the installer was writing) at each point of the table, then the
# new installer runs again.
#   update_cut.sh BIG_SETUP_EXE BIG_MAIN_EXE
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"
BIG_SETUP=$1
NEW=$2
SIZE=$(stat -c %s "$NEW")
INSTALL_DIR=$(roaming_dir)/Tovelin
MAIN=$INSTALL_DIR/tovelin.exe
PENDING=$MAIN.~tov.new  # the pending names (install/FileSwap.h)
UNINST_PENDING=$INSTALL_DIR/UnInst.exe.~tov.new
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovcut.XXXXXX")
CLEANUP='rm -rf "$WORK"'

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# install WHAT [EXE]: a whole install through the window; the product runs.
install() {
  start_and_install "$2" || finish
  wait_exit 120 || { kill "$INST_PID" 2>/dev/null; finish; }
  wait_product || fail "$1: the product does not run"
}

# The cut points: a condition polled after the click on install. The new
# programs go beside the old ones (moved there from staging, or copied from
# another volume), are checked and swapped in, the uninstaller first; that
# takes only a moment. At "saving" the old product, asked to end for the
# swap, takes 3 s to save: both new programs are then beside the old ones,
# checked, and the new uninstaller is in place. It is polled with the
# shell's own test, without a process per look.
at_click() { true; }
saving() { [ -e "$PENDING" ] && ! [ -e "$UNINST_PENDING" ]; }
swapped() { [ "$(size_of "$MAIN")" -ge "$SIZE" ]; }

# The old product, running as one that takes 3 s to save when asked to end.
run_slow_product() {
  wine taskkill /im tovelin.exe >/dev/null 2>&1
  i=0; while [ $i -lt 100 ] && product_running; do sleep 0.1; i=$((i + 1)); done
  wine "$MAIN" /end:slow:3000 >/dev/null 2>&1 &
  wait_product || fail "the old product does not run"
}

note "the old version, installed and running"
install "old version"
cp "$MAIN" "$WORK/old.exe"

for point in at_click saving swapped; do
  note "cut: $point"
  cmp -s "$MAIN" "$WORK/old.exe" || install "old version again"
  [ $point != saving ] || run_slow_product
  start_and_install "$BIG_SETUP" || finish
  # Up to 60 s, the clock read every thousand looks.
  i=0 until=$(($(date +%s) + 60))
  while ! $point; do
    i=$((i + 1))
    [ $((i % 1000)) = 0 ] && [ "$(date +%s)" -ge $until ] && break
  done
  $point || fail "cut $point: the install never got there"
  WINEPREFIX=$WINEPREFIX wineserver -k
  wait "$INST_PID" 2>/dev/null
  if cmp -s "$MAIN" "$WORK/old.exe"; then
    note "cut $point: the old program is in place"
  elif cmp -s "$MAIN" "$NEW"; then
    note "cut $point: the new program is in place"
  else
    fail "cut $point: tovelin.exe is neither the old nor the new program ($(size_of "$MAIN") bytes)"
  fi

  install "install after the cut $point" "$BIG_SETUP"
  cmp -s "$MAIN" "$NEW" || fail "after the cut $point: the new program is not installed"
  files=$(cd "$INSTALL_DIR" && LC_ALL=C ls -A | tr '\n' ' ')
  [ "$files" = "UnInst.exe tovelin.exe " ] ||
    fail "after the cut $point: the install folder holds '$files'"
done
finish
