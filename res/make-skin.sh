#!/bin/sh
# Draws the installer's skin images at each scale the program carries
# (committed beside this script, so the build does not need it). Every
# length is the 1x one times the scale, rounded, and drawn at that size:
# nothing is an enlarged 1x picture. Needs ImageMagick 6, the Droid Sans
# Fallback font (Debian: fonts-droid-fallback) and zopflipng (Debian:
# zopfli).
#   res/make-skin.sh [output folder]   (default: the folder of this script)
#
#   background.png   509 x 260   the window's face: blue field in a dark
#                                frame with rounded corners, logo, name
#   install.png      488 x 37    4 frames of 122 x 37: normal, hot, pressed, empty
#   close.png        104 x 22    4 frames of 26 x 22: grey, white, on light red, on red
# and the same as NAME-150.png (1.5x) and NAME-200.png (2x), each frame and
# the face round(1x size * scale) pixels. The files are recompressed with
# zopflipng, in PNG kinds that GDI+ decodes (palette with alpha, grey with
# alpha, RGBA).
set -e
# Smallest lossless files: Paeth filter on every row, no metadata chunks.
PNGOPT="-define png:compression-level=9 -define png:compression-filter=4 -define png:compression-strategy=0 -define png:exclude-chunks=all"
OUT=${1:-$(cd "$(dirname "$0")" && pwd)}
FONT=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
NAME_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

FIELD='rgb(91,111,210)'
FRAME='rgb(65,70,93)'

# Lengths at the current scale K: r (rounded, half up, as the program
# rounds), f (exact), px (a pixel centre), last (the last pixel of a run
# ending at 1x pixel N inclusive).
r() { awk -v v="$1" -v k="$K" 'BEGIN { printf "%d", int(v * k + 0.5) }'; }
f() { awk -v v="$1" -v k="$K" 'BEGIN { printf "%g", v * k }'; }
px() { awk -v v="$1" -v k="$K" 'BEGIN { printf "%g", (v + 0.5) * k - 0.5 }'; }
last() { awk -v v="$1" -v k="$K" 'BEGIN { printf "%d", int((v + 1) * k + 0.5) - 1 }'; }
alpha() { awk -v a="$1" 'BEGIN { printf "%.6f", a / 255 }'; }

skin() {  # scale suffix
  K=$1; SUFFIX=$2
  W=$(r 509); H=$(r 260); B=$(r 1)

  # Background. The frame is a rounded rectangle, the field the same shape
  # one frame width in; antialiasing leaves the outermost corner pixels
  # partly or fully transparent.
  RI=$(awk -v k="$K" -v b="$B" 'BEGIN { printf "%g", 5 * k - b }')
  convert -size ${W}x$H xc:none \
    -fill "$FRAME" -stroke none -draw "roundrectangle 0,0 $((W - 1)),$((H - 1)) $(f 5),$(f 5)" \
    -fill "$FIELD" -draw "roundrectangle $B,$B $((W - 1 - B)),$((H - 1 - B)) $RI,$RI" \
    "$TMP/face.png"
  # Logo: a white ring holding a bold "T", the product name beside it, and
  # a thin line under both; all kept above the install button.
  convert "$TMP/face.png" \
    -fill none -stroke white -strokewidth $(f 5) -draw "circle $(f 150),$(f 80) $(f 150),$(f 42)" \
    -stroke none -fill white -draw "rectangle $(r 128),$(r 62) $(last 172),$(last 70)" \
    -draw "rectangle $(r 146),$(r 62) $(last 154),$(last 104)" \
    -font "$NAME_FONT" -pointsize $(f 44) -fill white -annotate +$(r 205)+$(r 98) 'Tovelin' \
    -fill 'rgba(255,255,255,0.35)' -draw "rectangle $(r 110),$(r 140) $(last 398),$(last 141)" \
    "$TMP/face2.png"
  convert "$TMP/face2.png" $PNGOPT -define png:color-type=6 PNG32:"$OUT/background$SUFFIX.png"

  # Install button: four frames. Fill and border are white at the given
  # alpha; the white caption is laid over frames 0 to 2.
  FW=$(r 122); FH=$(r 37)
  frame() {  # name fill-alpha border-alpha(or none)
    fill="rgba(255,255,255,$(alpha "$2"))"
    if [ "$3" = none ]; then
      convert -size ${FW}x$FH "xc:$fill" "$TMP/$1.png"
    else
      # The border's own alpha, not the border blended over the fill.
      border="rgba(255,255,255,$(alpha "$3"))"
      convert -size ${FW}x$FH "xc:$border" \( -size $((FW - 2 * B))x$((FH - 2 * B)) "xc:$fill" \) \
        -geometry +$B+$B -compose copy -composite "$TMP/$1.png"
    fi
    convert "$TMP/$1.png" -font "$FONT" -pointsize $(f 16) -fill white -gravity center \
      -annotate +0+0 '立即安装' "$TMP/$1.png"
  }
  frame f0 38 89
  frame f1 70 89
  frame f2 38 none
  convert -size ${FW}x$FH xc:none "$TMP/f3.png"
  convert "$TMP/f0.png" "$TMP/f1.png" "$TMP/f2.png" "$TMP/f3.png" +append +repage \
    $PNGOPT -define png:color-type=6 PNG32:"$OUT/install$SUFFIX.png"

  # Close button: a diagonal cross of about 10 x 10 1x pixels in the middle
  # of each frame.
  CW=$(r 26); CH=$(r 22)
  cross() {  # name colour background
    convert -size ${CW}x$CH "xc:$3" -fill "$2" -stroke "$2" -strokewidth $(f 1.6) \
      -draw "line $(px 8),$(px 6) $(px 17),$(px 15)" -draw "line $(px 17),$(px 6) $(px 8),$(px 15)" \
      "$TMP/$1.png"
  }
  cross c0 'rgb(223,223,223)' none
  cross c1 white none
  cross c2 white 'rgb(255,87,87)'
  cross c3 white 'rgb(255,0,0)'
  convert "$TMP/c0.png" "$TMP/c1.png" "$TMP/c2.png" "$TMP/c3.png" +append +repage \
    $PNGOPT -define png:color-type=6 PNG32:"$OUT/close$SUFFIX.png"
}

skin 1 ""
skin 1.5 -150
skin 2 -200
# Every file recompressed losslessly, each in the PNG kind that stores its
# pixels in the fewest bytes (palette with alpha, grey with alpha or RGBA).
for f in "$OUT"/background*.png "$OUT"/install*.png "$OUT"/close*.png; do
  zopflipng -y -m --iterations=60 --filters=01234mepb "$f" "$f" >/dev/null
done
