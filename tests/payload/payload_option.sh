#!/bin/sh
# The payload option: a build pointed at another folder holding a
# "tovelin.exe" and an "UnInst.exe" ships those two, as resource BIN 228,
# instead of the programs built here; a folder that lacks one fails the
# build instead of shipping a partial payload.
#   payload_option.sh PACKAGE_TEST_EXE
set -e
: "${TOV_SOURCE_DIR:?}" "${TOV_BUILD_DIR:?}"
CHECK=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovopt.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# A product team's own builds of the two programs (any files serve here).
mkdir "$WORK/ship"
cp "$TOV_BUILD_DIR/product/tovelin.exe" "$WORK/ship/tovelin.exe"
printf 'MZ: the product team'"'"'s own uninstaller\n' > "$WORK/ship/UnInst.exe"

cmake -S "$TOV_SOURCE_DIR" -B "$WORK/build" -DCMAKE_TOOLCHAIN_FILE="$TOV_SOURCE_DIR/cmake/mingw-i686.cmake" \
  -DTOV_BUILD_TESTS=OFF -DTOV_PAYLOAD_DIR="$WORK/ship" >/dev/null
cmake --build "$WORK/build" --target TovelinSetup -j2 >/dev/null

TOV_CHECK_SETUP="$WORK/build/app/TovelinSetup.exe" TOV_CHECK_PAYLOAD_DIR="$WORK/ship" \
  wine "$CHECK"
echo "ok: the installer carries the programs of TOV_PAYLOAD_DIR"

rm "$WORK/ship/UnInst.exe"
if cmake --build "$WORK/build" --target TovelinSetup >/dev/null 2>&1; then
  echo "FAIL: built without an UnInst.exe in TOV_PAYLOAD_DIR" >&2
  exit 1
fi
echo "ok: a folder without UnInst.exe fails the build"
