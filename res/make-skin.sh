#!/bin/sh
# Draws the installer's three skin images (committed beside this script, so
# the build does not need it). Needs ImageMagick 6 and the Droid Sans
# Fallback font (Debian: fonts-droid-fallback).
#   res/make-skin.sh [output folder]   (default: the folder of this script)
#
#   background.png   509 x 260   the window's face: blue field in a dark
#                                1-pixel frame with rounded corners, logo, name
#   install.png      488 x 37    4 frames of 122 x 37: normal, hot, pressed, empty
#   close.png        104 x 22    4 frames of 26 x 22: grey, white, on light red, on red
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

# Background. The frame is a rounded rectangle, the field the same shape one
# pixel in; antialiasing leaves the outermost corner pixels partly or fully
# transparent.
convert -size 509x260 xc:none \
  -fill "$FRAME" -stroke none -draw 'roundrectangle 0,0 508,259 5,5' \
  -fill "$FIELD" -draw 'roundrectangle 1,1 507,258 4,4' \
  "$TMP/face.png"
# Logo: a white ring holding a bold "T", the product name beside it, and a
# thin line under both; all kept above y = 150, clear of the install button.
convert "$TMP/face.png" \
  -fill none -stroke white -strokewidth 5 -draw 'circle 150,80 150,42' \
  -stroke none -fill white -draw 'rectangle 128,62 172,70' -draw 'rectangle 146,62 154,104' \
  -font "$NAME_FONT" -pointsize 44 -fill white -annotate +205+98 'Tovelin' \
  -fill 'rgba(255,255,255,0.35)' -draw 'rectangle 110,140 398,141' \
  "$TMP/face2.png"
convert "$TMP/face2.png" $PNGOPT -define png:color-type=6 PNG32:"$OUT/background.png"

# Install button: four frames of 122 x 37. Fill and border are white at the
# given alpha; the white caption is laid over frames 0 to 2.
frame() {  # name fill-alpha border-alpha(or none)
  fill="rgba(255,255,255,$(echo "$2" | awk '{printf "%.6f", $1/255}'))"
  if [ "$3" = none ]; then
    convert -size 122x37 "xc:$fill" "$TMP/$1.png"
  else
    # The border's own alpha, not the border blended over the fill.
    border="rgba(255,255,255,$(echo "$3" | awk '{printf "%.6f", $1/255}'))"
    convert -size 122x37 "xc:$border" \( -size 120x35 "xc:$fill" \) \
      -geometry +1+1 -compose copy -composite "$TMP/$1.png"
  fi
  convert "$TMP/$1.png" -font "$FONT" -pointsize 16 -fill white -gravity center \
    -annotate +0+0 '立即安装' "$TMP/$1.png"
}
frame f0 38 89
frame f1 70 89
frame f2 38 none
convert -size 122x37 xc:none "$TMP/f3.png"
convert "$TMP/f0.png" "$TMP/f1.png" "$TMP/f2.png" "$TMP/f3.png" +append +repage \
  $PNGOPT -define png:color-type=6 PNG32:"$OUT/install.png"

# Close button: a diagonal cross of about 10 x 10 pixels in the middle of
# each 26 x 22 frame.
cross() {  # name colour background
  convert -size 26x22 "xc:$3" -fill "$2" -stroke "$2" -strokewidth 1.6 \
    -draw 'line 8,6 17,15' -draw 'line 17,6 8,15' "$TMP/$1.png"
}
cross c0 'rgb(223,223,223)' none
cross c1 white none
cross c2 white 'rgb(255,87,87)'
cross c3 white 'rgb(255,0,0)'
convert "$TMP/c0.png" "$TMP/c1.png" "$TMP/c2.png" "$TMP/c3.png" +append +repage \
  $PNGOPT -define png:color-type=6 PNG32:"$OUT/close.png"
