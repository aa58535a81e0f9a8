# Sourced: the kinds of Wine prefix the tests run in, and the environment
# each needs at creation and at every start.
#   win32  a 32-bit prefix (the default)
#   win64  a 64-bit prefix: our 32-bit programs run under WoW64, as on every
#          current 64-bit Windows
#   user   a 32-bit prefix whose user name has accents, CJK letters, blanks
#          and an apostrophe
#   dpi120, dpi144, dpi192
#          the 32-bit prefix at a display scale of 125, 150 and 200 %
#          (LogPixels in HKCU\Control Panel\Desktop, which Wine 8 reports to
#          every program)
# Wine 8 takes the Windows user name (and the profile folder's name) from
# USER, at prefix creation and at each start; a prefix started under another
# name gets a second profile.
TOV_INTL_USER="Zoë 李明 O'Brien"

# tov_prefix_kind KIND: exports that kind's environment.
tov_prefix_kind() {
  case "$1" in
    win32|"") export WINEARCH=win32 ;;
    win64) export WINEARCH=win64 ;;
    user) export WINEARCH=win32 USER="$TOV_INTL_USER" LOGNAME="$TOV_INTL_USER" ;;
    dpi120|dpi144|dpi192) export WINEARCH=win32 ;;
    *) echo "unknown prefix kind: $1" >&2; return 1 ;;
  esac
}

# tov_kind_dpi KIND: the display scale of that kind of prefix, in DPI.
tov_kind_dpi() {
  case "$1" in
    dpi*) echo "${1#dpi}" ;;
    *) echo 96 ;;
  esac
}
