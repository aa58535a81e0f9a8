#!/bin/sh
# Runs the unwritable-folder test against a folder that really refuses new
# files: root ignores permission bits, so the folder is made immutable.
#   unwritable_folder.sh TEST_EXE
set -e
DIR=$(mktemp -d "${TMPDIR:-/tmp}/tovro.XXXXXX")
trap 'chattr -i "$DIR" 2>/dev/null; rm -rf "$DIR"' EXIT
chattr +i "$DIR"
TOV_UNWRITABLE_DIR="Z:$(echo "$DIR" | tr / '\\\\')" wine "$1" --gtest_filter='*Unwritable*'
