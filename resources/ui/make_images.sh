#!/usr/bin/env bash
# Regenerates the window kit's pictures (title buttons, window shadows) with ImageMagick.
# The results are kept beside this script; run it again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
bmp() { local out=$1; shift; convert "$@" -type TrueColor "BMP3:$out"; }

# Title buttons, 18 x 18: grey glyphs on white; the hover pictures on a tinted square.
bmp minimize.bmp -size 18x18 xc:white -stroke '#8a8f99' -strokewidth 2 -draw 'line 4,12 13,12'
bmp minimize_hover.bmp -size 18x18 xc:white -fill '#e3e6eb' -stroke none -draw 'roundrectangle 0,0 17,17 3,3' \
    -stroke '#4a5060' -strokewidth 2 -draw 'line 4,12 13,12'
bmp close.bmp -size 18x18 xc:white -stroke '#8a8f99' -strokewidth 2 -draw 'line 4,4 13,13' -draw 'line 13,4 4,13'
bmp close_hover.bmp -size 18x18 xc:white -fill '#e5484d' -stroke none -draw 'roundrectangle 0,0 17,17 3,3' \
    -stroke white -strokewidth 2 -draw 'line 4,4 13,13' -draw 'line 13,4 4,13'
# Back, 26 x 16: a left arrow.
bmp back.bmp -size 26x16 xc:white -stroke '#3b82d6' -strokewidth 2 -fill none \
    -draw 'line 4,8 21,8' -draw 'polyline 10,2 4,8 10,14'

# Tip icon, 16 x 16 (before a tip or error line): a red round sign with an exclamation mark.
bmp tip_icon.bmp -size 16x16 xc:white -fill '#ff4d4f' -stroke none -draw 'circle 7.5,7.5 7.5,0.5' \
    -fill white -draw 'rectangle 7,3 8,9' -draw 'rectangle 7,11 8,12'

# Window shadows: each 18 px wider and higher than its window, the window sitting at
# (10, 10); a soft dark edge that fades out.
shadow() {  # id width height (the picture's size)
  local w=$2 h=$3
  convert -size "${w}x${h}" xc:none -fill 'rgba(0,0,0,0.30)' \
      -draw "roundrectangle 7,7 $((w - 6)),$((h - 6)) 12,12" -blur 0x3 \
      -define png:color-type=6 "PNG32:shadow_$1.png"
}
shadow 236 340 733
shadow 237 340 428
shadow 238 340 553
shadow 239 340 453
shadow 240 338 649
shadow 241 340 298
