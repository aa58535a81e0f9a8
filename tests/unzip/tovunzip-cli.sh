#!/bin/sh
# The tovunzip command line: listing, extraction, exit codes and the
# reasons it gives for refused entries.
#   tovunzip-cli.sh TOOL MKZIP [RUNNER]   (RUNNER: wine for the Windows tool)
set -u
TOOL=$1 MKZIP=$2 RUNNER=${3:-}
W=$(mktemp -d "${TMPDIR:-/tmp}/tovunzip-cli.XXXXXX")
trap 'rm -rf "$W"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Paths as the tool sees them: host paths through Wine's drive Z:.
p() { if [ -n "$RUNNER" ]; then echo "Z:$1" | tr / '\\'; else echo "$1"; fi; }
run() {
  $RUNNER "$TOOL" "$@" >"$W/raw" 2>"$W/err"
  r=$?
  tr -d '\r' <"$W/raw" >"$W/out"
  return $r
}

printf 'hello\n' >"$W/hello.txt"
head -c 100000 /dev/zero | tr '\0' 'z' >"$W/big.txt"
mkdir -p "$W/in"
"$MKZIP" "$W/a.zip" hello.txt="$W/hello.txt" big.txt="$W/big.txt" \
  ../escape.txt="$W/hello.txt" >/dev/null || fail "mkzip"

run l "$(p "$W/a.zip")"; rc=$?
[ $rc -eq 0 ] || fail "l exit $rc"
grep -q "^0	0xa1	[0-9]*	6	....-..-.. ..:..:..	hello.txt$" "$W/out" || fail "listing: $(cat "$W/out")"
grep -q "^1	0xa1	[0-9]*	100000	.*	big.txt$" "$W/out" || fail "listing big.txt"
grep -q "	\.\./escape\.txt$" "$W/out" || fail "listing ../escape.txt"

run x "$(p "$W/a.zip")" "$(p "$W/in/out")"; rc=$?
[ $rc -eq 0 ] || fail "x exit $rc"
cmp -s "$W/hello.txt" "$W/in/out/hello.txt" || fail "hello.txt content"
cmp -s "$W/big.txt" "$W/in/out/big.txt" || fail "big.txt content"
[ -e "$W/in/escape.txt" ] && fail "escape.txt written outside the target"
grep -q "^2	\.\./escape\.txt	refused: name leaves the target folder$" "$W/err" || fail "stderr: $(cat "$W/err")"
[ "$(wc -l <"$W/err")" -eq 1 ] || fail "extra stderr lines: $(cat "$W/err")"

head -c 3000 /dev/urandom >"$W/not.zip"
run x "$(p "$W/not.zip")" "$(p "$W/none")"; rc=$?
[ $rc -eq 2 ] || fail "x on a non-archive: exit $rc"
[ -e "$W/none" ] && fail "target made for a non-archive"
grep -q "cannot open the archive" "$W/err" || fail "no reason for the failed open"
run l "$(p "$W/missing.zip")"; rc=$?
[ $rc -eq 2 ] || fail "l on a missing file: exit $rc"
run; rc=$?
[ $rc -eq 1 ] || fail "usage: exit $rc"
echo "tovunzip command line: ok"
