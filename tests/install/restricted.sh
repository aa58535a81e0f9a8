#!/bin/sh
# Runs a test program in a fresh copy of the template prefix the way an
# ordinary user's installer meets the file system:
#  - without root's permission override, so that read-only files refuse to
#    be replaced as they do on Windows (Wine keeps the read-only attribute
#    as missing write permission, which root would otherwise ignore);
#  - with TOV_LOCKED_DIR naming an empty folder in which nothing can be
#    created (immutable; removed afterwards);
#  - with TOV_SMALL_DIR naming the root of a small file system of its own
#    (a 1 MB tmpfs, which the test fills as it needs: a full disk; mounting
#    takes root, as the tests run).
#   restricted.sh TEST_EXE [ARGS...]
: "${TOV_WINE_TEMPLATE:?run the tests through tools/test.sh}"
TOOLS=$(cd "$(dirname "$0")/../../tools" && pwd)
LOCKED=$(mktemp -d "${TMPDIR:-/tmp}/tovlocked.XXXXXX") || exit 1
SMALL=$(mktemp -d "${TMPDIR:-/tmp}/tovsmall.XXXXXX") || exit 1
trap 'chattr -i "$LOCKED" 2>/dev/null; rm -rf "$LOCKED"; umount "$SMALL" 2>/dev/null; rmdir "$SMALL"' EXIT
chattr +i "$LOCKED" || { echo "restricted.sh: chattr +i failed" >&2; exit 1; }
mount -t tmpfs -o size=1m,mode=0777 tovsmall "$SMALL" ||
  { echo "restricted.sh: mounting a tmpfs failed (root needed)" >&2; exit 1; }
TOV_LOCKED_DIR=$LOCKED TOV_SMALL_DIR=$SMALL "$TOOLS/in-fresh-prefix.sh" \
  setpriv --bounding-set=-dac_override,-dac_read_search wine "$@"
rc=$?
exit $rc
