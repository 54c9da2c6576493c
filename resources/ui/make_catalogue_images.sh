#!/usr/bin/env bash
# Regenerates the pictures of the service-package, purchase-record and payment-tip windows
# with ImageMagick; the results are kept in catalogue/.
set -euo pipefail
cd "$(dirname "$0")/catalogue"
bmp() { local out=$1; shift; convert "$@" -type TrueColor "BMP3:$out"; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Package row icon, 28 x 28: a blue badge with a white tick.
bmp row_icon.bmp -size 28x28 xc:white -fill '#3b82d6' -stroke none -draw 'circle 13.5,13.5 13.5,1' \
    -stroke white -strokewidth 3 -fill none -draw 'polyline 7,14 12,19 20,9'
# Buy button, 74 x 40: an orange rounded plate; the price is drawn on it as text.
bmp buy_button.bmp -size 74x40 xc:white -fill '#f08a24' -stroke none -draw 'roundrectangle 0,0 73,39 6,6'
# Page buttons, 20 x 20: grey arrows, blue under the mouse.
arrow() {  # file colour points
  bmp "$1" -size 20x20 xc:white -fill none -stroke "$2" -strokewidth 1 -draw 'roundrectangle 0,0 19,19 3,3' \
      -strokewidth 2 -draw "polyline $3"
}
arrow prev.bmp '#b4b9c4' '12,5 7,10 12,15'
arrow prev_hover.bmp '#3b82d6' '12,5 7,10 12,15'
arrow next.bmp '#b4b9c4' '8,5 13,10 8,15'
arrow next_hover.bmp '#3b82d6' '8,5 13,10 8,15'
# Page-number plate, 30 x 24.
bmp page_plate.bmp -size 30x24 xc:white -fill '#f2f3f5' -stroke '#d5d9e0' -draw 'roundrectangle 0,0 29,23 3,3'
# Empty list, 202 x 208: an empty receipt and the words "no records".
bmp empty_records.bmp -size 202x208 xc:white -fill '#f2f3f5' -stroke '#c9ced8' -strokewidth 2 \
    -draw 'roundrectangle 51,20 151,150 8,8' -stroke '#c9ced8' -draw 'line 68,55 134,55' \
    -draw 'line 68,80 134,80' -draw 'line 68,105 112,105' -stroke none -fill '#9496a1' \
    -font "$font" -pointsize 15 -gravity north -annotate +0+170 '暫無購買記錄'
# Payment-tip buttons, 100 x 32.
bmp tip_close.bmp -size 100x32 xc:white -fill white -stroke '#c9ced8' -draw 'roundrectangle 0,0 99,31 4,4' \
    -stroke none -fill '#585858' -font "$font" -pointsize 14 -gravity center -annotate +0+0 '關 閉'
bmp tip_paid.bmp -size 100x32 xc:white -fill '#3b82d6' -stroke none -draw 'roundrectangle 0,0 99,31 4,4' \
    -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 '已完成支付'
