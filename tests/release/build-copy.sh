# Sourced by the release tests: builds the programs again from a copy of the
# source tree (what a clean clone holds: the files git tracks, and files not
# yet added that it does not ignore) in a folder of its own.
#   build_copy NAME [cmake -D options...]: sets COPY (the source copy) and
#   COPY_BUILD (its build folder); returns the build's status.
build_copy() {
  name=$1; shift
  COPY=$TOV_BUILD_DIR/release/$name-$$/src
  COPY_BUILD=$TOV_BUILD_DIR/release/$name-$$/build
  rm -rf "$TOV_BUILD_DIR/release/$name-$$"
  mkdir -p "$COPY"
  (cd "$TOV_SOURCE_DIR" && git ls-files -z --cached --others --exclude-standard |
     tar --null -T - -cf -) | tar -xf - -C "$COPY" || return 1
  cmake -S "$COPY" -B "$COPY_BUILD" -DCMAKE_TOOLCHAIN_FILE="$COPY/cmake/mingw-i686.cmake" \
    -DTOV_BUILD_TESTS=OFF "$@" > "$COPY_BUILD.configure.log" 2>&1 || return 1
  cmake --build "$COPY_BUILD" --target TovelinSetup -j"$(nproc)" > "$COPY_BUILD.log" 2>&1
}
