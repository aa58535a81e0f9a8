#!/bin/sh
# Runs a command in a fresh copy of the test bench's template Wine prefix,
# for tests that change the prefix (registry, shortcuts, installed files).
# The copy and its Wine server are removed afterwards; the command's exit
# code is passed on.
#   tools/in-fresh-prefix.sh COMMAND [ARGS...]
: "${TOV_WINE_TEMPLATE:?run the tests through tools/test.sh}"
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tovpfx.XXXXXX")
cp -a "$TOV_WINE_TEMPLATE/." "$PREFIX/"
export WINEPREFIX="$PREFIX"
"$@"
rc=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
rm -rf "$PREFIX"
exit $rc
