#!/bin/sh
# The install folder refuses files: the install shows the error message and
# installs nothing; meanwhile (window hidden) a second start finds the first
# and ends with -1 showing nothing; after the message the window is back with
# both buttons live, and closing it ends with -1 and removes the staged files.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

# Root ignores permission bits: an immutable folder really refuses files.
INSTALL_DIR=$(roaming_dir)/Tovelin
mkdir -p "$INSTALL_DIR"
chattr +i "$INSTALL_DIR" || { echo "chattr +i is not available here" >&2; exit 1; }
CLEANUP='chattr -i "$INSTALL_DIR" 2>/dev/null'

FIELD="91 111 210"
start_installer
wait_window || finish
FIRST_PID=$INST_PID
wait_staged
move_to 197 203
xdotool click 1

note "the error message"
wait_error_box || finish
[ "$(probe count "$TITLE")" = "1 0" ] || fail "installer window not hidden during the message: $(probe count "$TITLE")"

note "second start while the first is installing"
second_start "while installing" "1 0"

note "after the message"
xdotool windowactivate --sync "$BOX" 2>/dev/null || xdotool windowfocus "$BOX"
xdotool key Return
wait_window 10 || finish
[ -z "$(ls -A "$INSTALL_DIR")" ] || fail "files were put in the refused folder"
move_to 20 240
expect_px "install button normal" 197 203 $(over_white "$FIELD" 38)
move_to 197 203
expect_px "install button live (hot)" 197 203 $(over_white "$FIELD" 70)
move_to 494 11
expect_px "close button live (hot)" 494 11 255 255 255 3
INST_PID=$FIRST_PID
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "exit code $RC after close, not -1"
[ "$(staging_folders)" = 0 ] || fail "temporary folder left behind"
finish
