#!/bin/sh
# Installs the Debian packages that building and testing need. Quick when
# everything is already there: it checks for the tools before touching apt.
set -e

need=""
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need=1
[ -f /usr/i686-w64-mingw32/lib/libz.a ] || need=1
command -v wine >/dev/null 2>&1 || need=1
command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need=1   # 64-bit prefixes (WoW64)
command -v Xvfb >/dev/null 2>&1 || need=1
command -v xdotool >/dev/null 2>&1 || need=1
command -v openbox >/dev/null 2>&1 || need=1
command -v cmake >/dev/null 2>&1 || need=1
[ -f /usr/src/googletest/CMakeLists.txt ] || need=1
[ -f /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf ] || need=1
command -v identify >/dev/null 2>&1 || need=1
command -v xwininfo >/dev/null 2>&1 || need=1
command -v clang >/dev/null 2>&1 || need=1   # the ZIP reader's fuzz target
command -v osslsigncode >/dev/null 2>&1 || need=1   # signing, and its tests
command -v openssl >/dev/null 2>&1 || need=1
[ -f /usr/include/libdeflate.h ] || need=1   # the payload packer
[ -z "$need" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO dpkg --add-architecture i386
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  cmake make g++ googletest \
  g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev \
  wine wine32:i386 wine64 xvfb xauth x11-utils xdotool imagemagick \
  fonts-droid-fallback openbox zlib1g-dev clang libclang-rt-14-dev \
  osslsigncode openssl libdeflate-dev
