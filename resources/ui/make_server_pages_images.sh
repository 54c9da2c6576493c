#!/usr/bin/env bash
# Regenerates the pictures of the server list and the change-password window with
# ImageMagick; the results are kept in server_pages/.
set -euo pipefail
cd "$(dirname "$0")/server_pages"
bmp() { local out=$1; shift; convert "$@" -type TrueColor "BMP3:$out"; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Server list: row marks, 20 x 20 (a green check mark, an empty circle).
bmp mark_selected.bmp -size 20x20 xc:white -fill '#19b41a' -stroke none -draw 'circle 9.5,9.5 9.5,0.5' \
    -stroke white -strokewidth 2 -fill none -draw 'polyline 5,10 8,13 14,6'
bmp mark_unselected.bmp -size 20x20 xc:white -fill white -stroke '#c8ccd4' -strokewidth 1.5 \
    -draw 'circle 9.5,9.5 9.5,1.5'
# Server list background, 320 x 410: white with a light grey border.
# (Two colours: an 8-bit palette picture keeps the file small.)
convert -size 320x410 xc:white -fill none -stroke '#d9dce3' -strokewidth 1 -draw 'rectangle 0,0 319,409' \
    +antialias -colors 2 -type Palette BMP3:list_background.bmp

# Change password: success icon, 16 x 16 (the error icon is the login window's tip icon).
bmp status_ok.bmp -size 16x16 xc:white -fill '#19b41a' -stroke none -draw 'circle 7.5,7.5 7.5,0.5' \
    -stroke white -strokewidth 1.6 -fill none -draw 'polyline 4,8 7,11 12,5'
# Title icon, 40 x 40: a blue padlock.
bmp password_icon.bmp -size 40x40 xc:white -fill none -stroke '#3b82d6' -strokewidth 3 \
    -draw 'roundrectangle 12,4 27,24 7,7' -fill '#3b82d6' -stroke none -draw 'roundrectangle 7,17 32,37 3,3' \
    -fill white -draw 'circle 19.5,26 19.5,23' -draw 'rectangle 18,26 21,32'
# Edit frame, 206 x 34: a light rounded outline.
bmp edit_frame.bmp -size 206x34 xc:white -fill white -stroke '#d5d9e0' -strokewidth 1 \
    -draw 'roundrectangle 0,0 205,33 4,4'
# OK button, 256 x 34.
bmp ok_button.bmp -size 256x34 xc:white -fill '#3b82d6' -stroke none -draw 'roundrectangle 0,0 255,33 4,4' \
    -fill white -font "$font" -pointsize 15 -gravity center -annotate +0+0 '確 定'
