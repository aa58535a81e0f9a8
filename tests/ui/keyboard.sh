#!/bin/sh
# The installer with the keyboard alone, through X key events on the real
# window: Enter or space on the install button (focused at start) installs,
# Esc closes, Tab then Enter closes through the close button. Every way
# ends the process with -1 and removes the staged files; only the install
# ways install.
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"

INSTALL_DIR=$(roaming_dir)/Tovelin
N_FILL=$(over_white "91 111 210" 38)  # the install button's fill over the field

# way WHAT install|close KEY...: one start of the installer, left with the
# keys (xdotool key names; hold:K holds K down while the install button must
# show its pressed image, then lets it go).
way() {
  what=$1 outcome=$2
  shift 2
  note "$what"
  rm -rf "$INSTALL_DIR"  # an earlier way's install
  start_installer
  wait_window || return 1
  wait_staged
  move_to 20 240  # the pointer away from both buttons
  xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
  for k in "$@"; do
    case $k in
      hold:*)
        xdotool keydown "${k#hold:}"
        # The pressed image has no border: its left column shows the fill.
        expect_px "$what: pressed while held" 193 203 $N_FILL
        xdotool keyup "${k#hold:}" ;;
      *) xdotool key "$k" ;;
    esac
  done
  wait_exit 60
  [ "$RC" = 255 ] || fail "$what: exit code $RC, not -1"
  [ "$(staging_folders)" = 0 ] || fail "$what: temporary folder left behind"
  if [ "$outcome" = install ]; then
    [ -f "$INSTALL_DIR/tovelin.exe" ] || fail "$what: nothing installed"
  else
    [ -e "$INSTALL_DIR" ] && fail "$what: something installed"
  fi
  return 0
}

way "Esc closes" close Escape || finish
way "Tab to the close button, Enter closes" close Tab Return || finish
way "Enter on the install button installs" install Return || finish
way "space on the install button installs on release" install hold:space || finish
finish
