#!/bin/sh
# Runs a test program in a fresh copy of the template prefix the way an
# ordinary user's installer meets the file system:
#  - without root's permission override, so that read-only files refuse to
#    be replaced as they do on Windows (Wine keeps the read-only attribute
#    as missing write permission, which root would otherwise ignore);
#  - with TOV_LOCKED_DIR naming an empty folder in which nothing can be
#    created (immutable; removed afterwards).
#   restricted.sh TEST_EXE [ARGS...]
: "${TOV_WINE_TEMPLATE:?run the tests through tools/test.sh}"
TOOLS=$(cd "$(dirname "$0")/../../tools" && pwd)
LOCKED=$(mktemp -d "${TMPDIR:-/tmp}/tovlocked.XXXXXX") || exit 1
trap 'chattr -i "$LOCKED" 2>/dev/null; rm -rf "$LOCKED"' EXIT
chattr +i "$LOCKED" || { echo "restricted.sh: chattr +i failed" >&2; exit 1; }
TOV_LOCKED_DIR=$LOCKED "$TOOLS/in-fresh-prefix.sh" \
  setpriv --bounding-set=-dac_override,-dac_read_search wine "$@"
rc=$?
exit $rc
