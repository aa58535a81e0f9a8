# Sourced: the Wine environment of this project. Never the user's own prefix
# or home: everything lives under the build folder.
TOV_BENCH=${TOV_BENCH:-$BUILD/bench}
. "$ROOT/tools/prefix-kind.sh"
# The Windows user of the plain prefixes is the Unix user, named explicitly:
# a shell without USER (a container, CI) would otherwise leave it to Wine.
export USER="${USER:-$(id -un)}"
tov_prefix_kind win32
# Wine needs a UTF-8 locale to create files whose names are not ASCII (the
# Chinese link, the user kind's profile); a minimal system may have none set.
# C.UTF-8 is in every Debian.
case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export HOME="$TOV_BENCH/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"

# tov_make_prefix DIR [KIND]: makes a fresh prefix (slow: Wine sets the
# whole prefix up) of that kind (tools/prefix-kind.sh) with the Chinese
# font link.
tov_make_prefix() (
  tov_prefix_kind "${2:-win32}" || exit 1
  rm -rf "$1"
  WINEPREFIX="$1" wineboot -i >/dev/null 2>&1
  # Wine's own Tahoma links (as in a fresh prefix), with the CJK fallback font
  # put in front.
  WINEPREFIX="$1" wine reg add \
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'DroidSansFallbackFull.ttf,Droid Sans Fallback\0MSGOTHIC.TTC,MS UI Gothic\0MINGLIU.TTC,PMingLiU\0SIMSUN.TTC,SimSun\0GULIM.TTC,Gulim\0YUGOTHM.TTC,Yu Gothic UI\0MSJH.TTC,Microsoft JhengHei UI\0MSYH.TTC,Microsoft YaHei UI\0MALGUN.TTF,Malgun Gothic\0SEGUISYM.TTF,Segoe UI Symbol' /f >/dev/null 2>&1
  # Keyboard cues (focus rectangles, access-key underlines) hidden until the
  # keyboard is used, as Windows has it by default; Wine's default shows
  # them always. Wine 8's preference bits with that one (0x20 of the first
  # byte) cleared.
  WINEPREFIX="$1" wine reg add 'HKCU\Control Panel\Desktop' /v UserPreferencesMask \
    /t REG_BINARY /d 1000028012000000 /f >/dev/null 2>&1
  WINEPREFIX="$1" wineserver -w
)

# tov_make_dpi_prefix DIR FROM DPI: a copy of the plain prefix FROM whose
# display scale is DPI (a few seconds; no new prefix is booted).
tov_make_dpi_prefix() (
  rm -rf "$1"
  cp -a "$2" "$1"
  WINEPREFIX="$1" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$3" /f \
    >/dev/null 2>&1 || exit 1
  WINEPREFIX="$1" wineserver -w
)

# Starts Xvfb with a window manager on a free display unless one is given.
tov_start_display() {
  if [ -n "$TOV_DISPLAY_STARTED" ]; then return; fi
  n=91
  while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  TOV_XVFB_PID=$!
  export DISPLAY=:$n
  i=0
  while ! xdpyinfo >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  openbox --sm-disable >/dev/null 2>&1 &
  TOV_WM_PID=$!
  TOV_DISPLAY_STARTED=1
}

tov_stop_display() {
  [ -n "$TOV_WM_PID" ] && kill "$TOV_WM_PID" 2>/dev/null
  [ -n "$TOV_XVFB_PID" ] && kill "$TOV_XVFB_PID" 2>/dev/null
  TOV_DISPLAY_STARTED=
}
