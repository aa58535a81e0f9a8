#!/bin/sh
# No DLL planted beside the installed programs is loaded, even with Wine
# told to prefer native DLLs: the product and the uninstaller (also as a copy
# in %TEMP%, from where it removes its own file) restrict the DLL search to
# the system folder first thing. Planted are the DLLs each program loads
# after its code has started (a WINEDEBUG=+loaddll,+relay trace shows them
# after the program's SetDefaultDllDirectories): the graphics driver
# winex11.drv and uxtheme.dll, which user32 loads for each program.
#
# Left out, as this test cannot show anything of the program's own for them:
#  - version, zlib1, imm32, win32u, and for the uninstaller rpcrt4, combase,
#    shcore: Wine loads them before any code of the program runs, as
#    dependencies of its imports or in user32's own start-up;
#  - in the product, ole32 with combase and rpcrt4: Wine's user32 loads them
#    into every window's program later, and with native DLLs preferred it
#    takes them along the program's default path whatever the program asked
#    for. On Windows all of these are known DLLs, which come from the system
#    folder only.
# What the programs import is checked apart (system DLLs only).
#   planted_dll.sh PLANTED_DLL NAIVE_LOADER
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
in_fresh_prefix "$@"
PLANTED=$1
LOADER=$2
INSTALL_DIR=$(roaming_dir)/Tovelin
DLLS="winex11.drv uxtheme.dll"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winex11.drv,uxtheme=n,b"

# plant DIR NAMES...: the planted DLL under each name in DIR.
plant() { d=$1; shift; for n in "$@"; do cp "$PLANTED" "$d/$n"; done; }
# loaded DIR: the planted DLLs in DIR that were loaded.
loaded() { (cd "$1" && ls *.loaded 2>/dev/null | sed 's/\.loaded$//' | tr '\n' ' '); }

note "control: the default search finds the planted DLLs"
CONTROL=$(mktemp -d "${TMPDIR:-/tmp}/tovplant.XXXXXX")
CLEANUP='rm -rf "$CONTROL"'
plant "$CONTROL" $DLLS
cp "$LOADER" "$CONTROL/"
wine "$CONTROL/$(basename "$LOADER")" $DLLS >/dev/null 2>&1
[ "$(loaded "$CONTROL")" = "uxtheme.dll winex11.drv " ] ||
  fail "control: loaded only '$(loaded "$CONTROL")'; the checks below prove nothing"

note "install, then plant beside the installed programs"
start_installer
wait_window || finish
wait_staged
move_to 197 203
xdotool click 1
wait_exit 60 || finish
wineserver -k
wineserver -w
plant "$INSTALL_DIR" $DLLS

note "the product"
wine "$INSTALL_DIR/tovelin.exe" >/dev/null 2>&1 &
wait_product || fail "the product shows no window"
[ -z "$(loaded "$INSTALL_DIR")" ] && sleep 1
[ -z "$(loaded "$INSTALL_DIR")" ] || fail "the product loaded the planted $(loaded "$INSTALL_DIR")"

note "the uninstaller, from the install folder"
wine "$INSTALL_DIR/UnInst.exe" /S >/dev/null 2>&1
rc=$?
[ "$rc" = 0 ] || fail "UnInst.exe /S exit code $rc"
wineserver -w
[ -z "$(loaded "$INSTALL_DIR")" ] || fail "the uninstaller loaded the planted $(loaded "$INSTALL_DIR")"

note "a copy of the uninstaller in the temporary folder"
COPY_DIR="$(temp_dir)/TovUninst-planted"
mkdir -p "$COPY_DIR"
cp "$TOV_BUILD_DIR/uninst/UnInst.exe" "$COPY_DIR/"
plant "$COPY_DIR" $DLLS
wine "$COPY_DIR/UnInst.exe" /S >/dev/null 2>&1
rc=$?
[ "$rc" = 2 ] || fail "the copy: exit code $rc, not 2 (nothing installed there)"
[ -z "$(loaded "$COPY_DIR")" ] || fail "the copy loaded the planted $(loaded "$COPY_DIR")"
finish
