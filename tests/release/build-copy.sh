# Sourced by the release tests: builds the programs again from a copy of the
# source tree in a folder of its own. The copy holds what a clean checkout
# or a source archive holds: the tree without the version-control folder and
# without build folders (the ignored build/, and the build folder in use
# wherever it lies in the tree). Needs no git: a source archive has none.
#   build_copy NAME [cmake -D options...]: sets COPY (the source copy) and
#   COPY_BUILD (its build folder); returns the build's status.
build_copy() {
  name=$1; shift
  COPY=$TOV_BUILD_DIR/release/$name-$$/src
  COPY_BUILD=$TOV_BUILD_DIR/release/$name-$$/build
  rm -rf "$TOV_BUILD_DIR/release/$name-$$"
  mkdir -p "$COPY"
  src=$(cd "$TOV_SOURCE_DIR" && pwd -P)
  bld=$(cd "$TOV_BUILD_DIR" && pwd -P)
  inner=./build
  case "$bld" in "$src"/*) inner=./${bld#"$src"/} ;; esac
  (cd "$src" && tar --exclude=./.git --exclude=./build --exclude="$inner" -cf - .) |
    tar -xf - -C "$COPY" || return 1
  cmake -S "$COPY" -B "$COPY_BUILD" -DCMAKE_TOOLCHAIN_FILE="$COPY/cmake/mingw-i686.cmake" \
    -DTOV_BUILD_TESTS=OFF "$@" > "$COPY_BUILD.configure.log" 2>&1 || return 1
  cmake --build "$COPY_BUILD" --target TovelinSetup -j"$(nproc)" > "$COPY_BUILD.log" 2>&1
}
