#!/usr/bin/env bash
# Regenerates the login window's pictures with ImageMagick; the results are kept in login/.
set -euo pipefail
cd "$(dirname "$0")/login"
bmp() { local out=$1; shift; convert "$@" -type TrueColor "BMP3:$out"; }

# Logo, 110 x 110: a green shield with a white key line.
bmp logo.bmp -size 110x110 xc:white -fill '#86af37' -stroke none \
    -draw 'roundrectangle 10,10 99,99 22,22' -fill white -draw 'circle 55,48 55,30' \
    -fill '#86af37' -draw 'circle 55,48 55,40' -fill white -draw 'rectangle 51,62 59,86'
# Field frame, 256 x 34: a light rounded outline.
bmp field_frame.bmp -size 256x34 xc:white -fill white -stroke '#d5d9e0' -strokewidth 1 \
    -draw 'roundrectangle 0,0 255,33 4,4'
# Sign-in button, 256 x 34, and its busy picture.
bmp login_button.bmp -size 256x34 xc:white -fill '#86af37' -stroke none -draw 'roundrectangle 0,0 255,33 4,4' \
    -fill white -font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc -pointsize 15 -gravity center -annotate +0+0 '登 錄'
bmp login_busy.bmp -size 256x34 xc:white -fill '#b7cf8c' -stroke none -draw 'roundrectangle 0,0 255,33 4,4' \
    -fill white -font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc -pointsize 15 -gravity center -annotate +0+0 '登錄中...'
# Program icon, 32 x 32 and 16 x 16.
convert -size 32x32 xc:none -fill '#86af37' -draw 'roundrectangle 1,1 30,30 7,7' \
    -fill white -draw 'circle 16,13 16,7' -fill '#86af37' -draw 'circle 16,13 16,10' \
    -fill white -draw 'rectangle 14,17 18,25' -define icon:auto-resize=32,16 app.ico
