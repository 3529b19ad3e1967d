#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick. The results are kept in
# resources/; run this again only to redraw them.
set -euo pipefail
cd "$(dirname "$0")/../resources"

# Window background: a pale gradient with faint scan lines, so black captions read well.
convert -size 805x805 gradient:'#f4f1ff'-'#c8d2f2' \
    \( -size 805x805 pattern:horizontal3 -alpha set -channel A -evaluate set 6% +channel \) \
    -compose over -composite \
    -quality 85 background.jpg

# List background: a pale tile so that dark text stays readable.
convert -size 100x100 gradient:'#fffbe8'-'#f0e6c8' \
    -fill none -stroke '#e6d9b0' -draw 'line 0,99 99,0' -quality 90 listback.jpg

# Icon: 32 x 32 in at most 16 colours, a joystick on a square.
convert -size 32x32 xc:'#1b1f4a' \
    -fill '#f5c542' -draw 'rectangle 6,22 26,28' \
    -fill '#c0c0c0' -draw 'rectangle 15,9 17,22' \
    -fill '#d02020' -draw 'circle 16,8 16,3' \
    -colors 16 -type Palette PNG8:quarnel.png

# Placeholder snapshot for games without one.
convert -size 320x240 xc:'#202020' -fill '#808080' -stroke '#808080' \
    -draw 'rectangle 40,40 280,200' -fill '#202020' -draw 'rectangle 48,48 272,192' \
    -stroke '#d02020' -strokewidth 8 -draw 'line 60,60 260,180' -draw 'line 260,60 60,180' \
    NoImage.png
