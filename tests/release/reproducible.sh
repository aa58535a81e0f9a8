#!/bin/sh
# The build is reproducible: the same sources built again in a folder of
# another name, at another time, give byte-identical programs. Everything
# that records a time takes SOURCE_DATE_EPOCH (here the main build's).
#   reproducible.sh EPOCH [cmake -D options of the main build...]
. "$TOV_SOURCE_DIR/tests/release/build-copy.sh"
EPOCH=$1; shift
export SOURCE_DATE_EPOCH=$EPOCH
build_copy repro "$@" || { echo "FAIL: the second build failed; see $COPY_BUILD.log" >&2; exit 1; }
failed=0
for f in product/tovelin.exe uninst/UnInst.exe app/TovelinSetup.exe; do
  if cmp "$TOV_BUILD_DIR/$f" "$COPY_BUILD/$f"; then
    echo "-- identical: $f ($(sha256sum < "$COPY_BUILD/$f" | cut -c1-16)...)"
  else
    echo "FAIL: $f differs between $TOV_BUILD_DIR and $COPY_BUILD" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && rm -rf "$TOV_BUILD_DIR/release/repro-$$"
exit $failed
