#!/bin/sh
# Runs the link test against real links: Unix symlinks in a scratch folder
# (Wine shows them as reparse points; its CreateSymbolicLinkW makes none).
#   links.sh TEST_EXE
set -e
DIR=$(mktemp -d "${TMPDIR:-/tmp}/tovlinks.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
mkdir "$DIR/outside" "$DIR/tree"
echo -n p > "$DIR/outside/precious.txt"
ln -s ../outside "$DIR/tree/link"
ln -s outside "$DIR/swapped"
TOV_LINKS_DIR=$DIR wine "$1" --gtest_filter='DeleteDirectoryTree.RemovesLinks*'
[ "$(cat "$DIR/outside/precious.txt")" = p ] || { echo "FAIL: the linked folder lost its file" >&2; exit 1; }
