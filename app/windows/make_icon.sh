#!/bin/bash
# Draws the program's icon (a white power symbol on a blue rounded square)
# and writes kelvousb-c.ico with 16, 32 and 48 pixel images, and the same
# picture as PNG files for the Linux desktop (packaging/linux/desktop/icons).
# Both are committed; run this again only to change the picture. Needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 xc:none \
  -fill '#1f5fa8' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill none -stroke white -strokewidth 26 -draw 'arc 52,62 204,214 -60,240' \
  -stroke white -strokewidth 26 -draw 'line 128,34 128,128' \
  "$work/icon-256.png"
for size in 16 32 48; do
  convert "$work/icon-256.png" -resize ${size}x${size} "$work/icon-$size.png"
done
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" kelvousb-c.ico
linux_icons=../../packaging/linux/desktop/icons
mkdir -p "$linux_icons"
for size in 16 32 48 256; do
  convert "$work/icon-$size.png" -strip "$linux_icons/kelvousb-c-$size.png"
done
