#!/bin/sh
# The signing option, with a throwaway CA and code-signing certificate made
# here: a signed build verifies (the installer, and both programs as they
# are inside its BIN/228 resource), a copy with one byte changed does not,
# and the signed installer installs under Wine. A key that does not open
# fails the build and leaves no unsigned program; a missing key file fails
# the configure.
#   signing.sh RESDUMP_EXE TOVUNZIP
. "$TOV_SOURCE_DIR/tests/ui/guilib.sh"
. "$TOV_SOURCE_DIR/tests/release/build-copy.sh"
in_fresh_prefix "$@"
RESDUMP=$1
TOVUNZIP=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovsign.XXXXXX")
CLEANUP='rm -rf "$WORK"'

note "a throwaway CA and code-signing certificate"
(cd "$WORK" &&
 openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
   -subj "/CN=Tovelin Test CA" -addext basicConstraints=critical,CA:TRUE \
   -addext keyUsage=critical,keyCertSign,cRLSign &&
 openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Tovelin Test" &&
 printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > ext.cnf &&
 openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem \
   -days 30 -extfile ext.cnf &&
 echo 'not so secret' > password.txt && echo 'wrong' > wrong.txt &&
 openssl pkcs12 -export -in signer.pem -inkey signer.key -out signer.p12 \
   -passout file:password.txt) > "$WORK/openssl.log" 2>&1 || { fail "openssl: $(tail -3 "$WORK/openssl.log")"; finish; }

verifies() { osslsigncode verify -CAfile "$WORK/ca.pem" -in "$1" > "$WORK/verify.log" 2>&1; }

note "a signed build"
build_copy signed -DTOV_SIGN_PKCS12="$WORK/signer.p12" -DTOV_SIGN_PASSWORD_FILE="$WORK/password.txt" ||
  { fail "the signed build failed: $(tail -5 "$COPY_BUILD.log")"; finish; }
SIGNED=$COPY_BUILD/app/TovelinSetup.exe
SIGNED_ROOT=$(dirname "$COPY")
verifies "$SIGNED" || fail "the installer does not verify: $(tail -3 "$WORK/verify.log")"
wine "$RESDUMP" "$SIGNED" BIN 228 "$WORK/payload.zip" >/dev/null 2>&1 || fail "no BIN/228 in the installer"
"$TOVUNZIP" x "$WORK/payload.zip" "$WORK/payload" >/dev/null || fail "the payload does not unpack"
for p in tovelin.exe UnInst.exe; do
  verifies "$WORK/payload/$p" || fail "$p in the payload does not verify: $(tail -3 "$WORK/verify.log")"
done
cp "$SIGNED" "$WORK/tampered.exe"
printf 'X' | dd of="$WORK/tampered.exe" bs=1 seek=20000 conv=notrunc 2>/dev/null
verifies "$WORK/tampered.exe" && fail "a copy with one byte changed still verifies"

note "a wrong password fails the build and leaves no unsigned program"
build_copy badkey -DTOV_SIGN_PKCS12="$WORK/signer.p12" -DTOV_SIGN_PASSWORD_FILE="$WORK/wrong.txt" &&
  fail "the build with a wrong password succeeded"
# (CMake wraps the message's lines.)
tr -s ' \n' '  ' < "$COPY_BUILD.log" | grep -q 'Signing [^ ]*tovelin.exe failed (osslsigncode' ||
  fail "no clear message: $(tail -5 "$COPY_BUILD.log")"
for f in product/tovelin.exe uninst/UnInst.exe app/TovelinSetup.exe; do
  [ -e "$COPY_BUILD/$f" ] && fail "$f exists after the failed signing"
done
rm -rf "$(dirname "$COPY")"

note "a missing key file fails the configure"
build_copy nokey -DTOV_SIGN_PKCS12="$WORK/none.p12" -DTOV_SIGN_PASSWORD_FILE="$WORK/password.txt" &&
  fail "the configure with a missing key file succeeded"
tr -s ' \n' '  ' < "$COPY_BUILD.configure.log" | grep -q 'TOV_SIGN_PKCS12 names no file' ||
  fail "no clear message: $(tail -5 "$COPY_BUILD.configure.log")"
rm -rf "$(dirname "$COPY")"

note "the signed installer installs"
start_installer "$SIGNED"
wait_window || finish
wait_staged
move_to 197 203
xdotool click 1
wait_exit 60
[ "$RC" = 255 ] || fail "exit code $RC, not -1"
INSTALLED=$(roaming_dir)/Tovelin
for p in tovelin.exe UnInst.exe; do
  verifies "$INSTALLED/$p" || fail "the installed $p does not verify"
done
[ "$FAILED" = 0 ] && rm -rf "$SIGNED_ROOT"
finish
