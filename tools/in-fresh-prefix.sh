#!/bin/sh
# Runs a command in a fresh copy of the test bench's template Wine prefix,
# for tests that change the prefix (registry, shortcuts, installed files).
# TOV_PREFIX_KIND (tools/prefix-kind.sh) picks the template: win32 (default),
# win64, user, dpi120, dpi144 or dpi192. The copy and its Wine server are
# removed afterwards; the command's exit code is passed on.
#   tools/in-fresh-prefix.sh COMMAND [ARGS...]
: "${TOV_WINE_TEMPLATE:?run the tests through tools/test.sh}"
. "$(dirname "$0")/prefix-kind.sh"
KIND=${TOV_PREFIX_KIND:-win32}
tov_prefix_kind "$KIND" || exit 2
TEMPLATE=$TOV_WINE_TEMPLATE
[ "$KIND" = win32 ] || TEMPLATE=$TOV_WINE_TEMPLATE-$KIND
[ -f "$TEMPLATE/system.reg" ] || { echo "no $KIND template prefix at $TEMPLATE" >&2; exit 2; }
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tovpfx.XXXXXX")
cp -a "$TEMPLATE/." "$PREFIX/"
export WINEPREFIX="$PREFIX"
"$@"
rc=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
rm -rf "$PREFIX"
exit $rc
