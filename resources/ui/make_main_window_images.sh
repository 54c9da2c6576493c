#!/usr/bin/env bash
# Regenerates the pictures of the main window and its panels with ImageMagick; the results
# are kept in main_window/. Pictures that sit on a panel are drawn on the panel's grey
# (#F7F7F7), those on the window or the expiry panel on white.
set -euo pipefail
cd "$(dirname "$0")/main_window"
bmp() { local out=$1; shift; convert "$@" -type TrueColor "BMP3:$out"; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
panel='#f7f7f7'

# Logo, 52 x 52: the login window's green shield with its white key line, smaller.
bmp logo.bmp -size 52x52 xc:white -fill '#86af37' -stroke none \
    -draw 'roundrectangle 2,2 49,49 11,11' -fill white -draw 'circle 26,22 26,13' \
    -fill '#86af37' -draw 'circle 26,22 26,18' -fill white -draw 'rectangle 24,29 28,41'

# Connect button, 256 x 34, in its three states: inviting to connect (green), connecting
# (pale green) and inviting to disconnect (orange).
button() {  # file colour text
  bmp "$1" -size 256x34 xc:white -fill "$2" -stroke none -draw 'roundrectangle 0,0 255,33 4,4' \
      -fill white -font "$font" -pointsize 15 -gravity center -annotate +0+0 "$3"
}
button connect.bmp '#86af37' '連 接'
button connecting.bmp '#b7cf8c' '正在連接...'
button disconnect.bmp '#ef7d3c' '斷開連接'

# Link arrow, 6 x 12: a grey chevron pointing right.
bmp arrow.bmp -size 6x12 xc:"$panel" -fill none -stroke '#9496a1' -strokewidth 1.5 -draw 'polyline 1,1 5,6 1,11'
# Mode marks, 16 x 16: an empty circle, and a filled one for the chosen mode.
bmp mode_unselected.bmp -size 16x16 xc:"$panel" -fill white -stroke '#b4b9c4' -strokewidth 1.2 \
    -draw 'circle 7.5,7.5 7.5,1.5'
bmp mode_selected.bmp -size 16x16 xc:"$panel" -fill white -stroke '#86af37' -strokewidth 1.2 \
    -draw 'circle 7.5,7.5 7.5,1.5' -fill '#86af37' -stroke none -draw 'circle 7.5,7.5 7.5,4.5'

# Browser icons, 40 x 40, on the panel's grey.
# Chrome: a ring in red, yellow and green round a blue centre.
bmp browser_chrome.bmp -size 40x40 xc:"$panel" -stroke none \
    -fill '#db4437' -draw 'path "M 20,20 L 37.3,10 A 20,20 0 0,0 2.7,10 Z"' \
    -fill '#f4b400' -draw 'path "M 20,20 L 20,40 A 20,20 0 0,0 37.3,10 Z"' \
    -fill '#0f9d58' -draw 'path "M 20,20 L 2.7,10 A 20,20 0 0,0 20,40 Z"' \
    -fill white -draw 'circle 20,20 20,11' -fill '#4285f4' -draw 'circle 20,20 20,13'
# IE: a blue lower-case "e" with its swoosh.
bmp browser_ie.bmp -size 40x40 xc:"$panel" -fill none -stroke '#f4b400' -strokewidth 2.5 \
    -draw 'translate 20,21 rotate -25 ellipse 0,0 18,6.5 0,360' -stroke none -fill '#1e88e5' \
    -font "$font" -pointsize 38 -gravity center -annotate +1-4 'e' -fill none -stroke '#f4b400' \
    -strokewidth 2.5 -draw 'translate 20,21 rotate -25 ellipse 0,0 18,6.5 160,200'
# QQ: a black penguin with a white belly, a yellow beak and a red scarf.
bmp browser_qq.bmp -size 40x40 xc:"$panel" -stroke none -fill '#1a1a1a' -draw 'ellipse 20,21 12,16 0,360' \
    -fill white -draw 'ellipse 20,26 8,10 0,360' -draw 'circle 16,13 16,10' -draw 'circle 24,13 24,10' \
    -fill '#1a1a1a' -draw 'circle 16,13 16,11.5' -draw 'circle 24,13 24,11.5' \
    -fill '#f4b400' -draw 'ellipse 20,18 4,2 0,360' -draw 'ellipse 13,37 5,2 0,360' -draw 'ellipse 27,37 5,2 0,360' \
    -fill '#e53935' -draw 'rectangle 11,21 29,24'
# 2345: the digits on a blue tile.
bmp browser_2345.bmp -size 40x40 xc:"$panel" -fill '#1e88e5' -stroke none -draw 'roundrectangle 1,1 38,38 8,8' \
    -fill white -font "$font" -pointsize 13 -gravity center -annotate +0+0 '2345'
# 360: the digits in a green ring.
bmp browser_360.bmp -size 40x40 xc:"$panel" -fill white -stroke '#3fb950' -strokewidth 4 \
    -draw 'circle 20,20 20,3' -stroke none -fill '#3fb950' -font "$font" -pointsize 13 \
    -gravity center -annotate +0+0 '360'

# Expiry panel buttons, 100 x 32, on white: cancel and buy.
bmp timeup_cancel.bmp -size 100x32 xc:white -fill white -stroke '#c9ced8' -draw 'roundrectangle 0,0 99,31 4,4' \
    -stroke none -fill '#585858' -font "$font" -pointsize 14 -gravity center -annotate +0+0 '取 消'
bmp timeup_buy.bmp -size 100x32 xc:white -fill '#f08a24' -stroke none -draw 'roundrectangle 0,0 99,31 4,4' \
    -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 '購買套餐'
