#!/bin/sh
# No DLL planted beside the installer is loaded, even with Wine told to
# prefer native DLLs, under the names of DLLs that are not known DLLs and
# that a skinned window is apt to load by name: GDI+ (which the installer
# loads from the system folder by name) with WindowsCodecs and PropSys,
# which decode for it (Wine's GDI+ loads WindowsCodecs only when it first
# decodes, and then outside the program's restricted search), and MSIMG32 (the installer blends with GDI32), and OLEAUT32 (which
# GDI+ and the shell's objects pull in); nor under the names of the DLLs the
# installer loads on first use, through the C runtime's delay helper:
# COMCTL32 (version 6, from the side-by-side assembly), OLE32, OLEAUT32,
# SHELL32 and SHLWAPI, with COMBASE, RPCRT4 and SHCORE, which they pull in.
# (Were the input method on, Wine's would load OLE32 with the first window
# from the program's folder, whatever the program restricted.)
# The control run shows that a program searching the default way would have
# loaded them.
#   planted_dll.sh PLANTED_DLL NAIVE_LOADER
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"
PLANTED=$1
LOADER=$2

DIR=$(mktemp -d "${TMPDIR:-/tmp}/tovplant.XXXXXX")
CLEANUP='rm -rf "$DIR"'
NAMES="gdiplus windowscodecs propsys comctl32 msimg32 oleaut32 ole32 combase rpcrt4 shell32 shlwapi shcore"
for n in $NAMES; do cp "$PLANTED" "$DIR/$n.dll"; done
cp "$EXE" "$LOADER" "$DIR/"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(echo $NAMES | tr ' ' ,)=n,b"

note "control: the default search finds the planted DLLs"
wine "$DIR/$(basename "$LOADER")" $(for n in $NAMES; do echo $n.dll; done) >/dev/null 2>&1
for n in $NAMES; do
  [ -f "$DIR/$n.dll.loaded" ] || fail "control: planted $n.dll was not loaded; the check below proves nothing"
  rm -f "$DIR/$n.dll.loaded"
done

note "the installer"
start_installer "$DIR/TovelinSetup.exe"
wait_window || finish
FIELD="91 111 210"
move_to 20 240
# Skin drawn: decoded and blended without any of the planted DLLs.
expect_px "background" 20 240 $FIELD
expect_px "install button" 197 203 $(over_white "$FIELD" 38)
# The close is handled by the message loop, which runs only after COM is
# started and the install paths are read.
move_to 494 11
xdotool click 1
wait_exit
[ "$RC" = 255 ] || fail "exit code $RC, not -1"
for n in $NAMES; do
  [ -f "$DIR/$n.dll.loaded" ] && fail "the installer loaded the planted $n.dll"
done
finish
