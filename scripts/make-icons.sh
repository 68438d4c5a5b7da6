#!/usr/bin/env bash
# Makes every size of the program's icon from its one design, packaging/icons/velometra.svg:
#   packaging/icons/NxN/velometra.png   the sizes the Linux desktop and the shell use
#   packaging/velometra.ico             every size in one file, for Velometra.exe and the MSI
#   src/platform/qt/QtIconPixels.h      the Linux window's icon, as pixels compiled in
#   packaging/web/icons/velometra-N.png the page's larger sizes (192, 512) for its manifest
# The results are committed, so a build needs none of these tools; run this after changing the
# design (rsvg-convert from librsvg2-bin, icotool from icoutils: `scripts/install-deps.sh icons`).
set -euo pipefail
cd "$(dirname "$0")/.."

svg=packaging/icons/velometra.svg
sizes=(16 20 24 32 40 48 64 128 256)
# The window's own icon carries the sizes a window manager shows it at, up to 64: a dock or
# a task switcher that wants more finds the desktop entry's icon by its name.
window_sizes=(16 24 32 48 64)

for size in "${sizes[@]}"; do
  mkdir -p "packaging/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --format png "$svg" \
    --output "packaging/icons/${size}x${size}/velometra.png"
done

# A web app's manifest names 192 and 512 pixels besides the desktop's sizes.
for size in 192 512; do
  rsvg-convert --width "$size" --height "$size" --format png "$svg" \
    --output "packaging/web/icons/velometra-${size}.png"
done

# Windows keeps the 256 x 256 image as PNG (-r) and the others as 32-bit bitmaps.
ico_images=()
for size in "${sizes[@]}"; do
  if [ "$size" -ge 256 ]; then
    ico_images+=(-r "packaging/icons/${size}x${size}/velometra.png")
  else
    ico_images+=("packaging/icons/${size}x${size}/velometra.png")
  fi
done
icotool --create --output packaging/velometra.ico "${ico_images[@]}"

window_pngs=()
for size in "${window_sizes[@]}"; do window_pngs+=("packaging/icons/${size}x${size}/velometra.png"); done
scripts/icon-pixels.py "${window_pngs[@]}" >src/platform/qt/QtIconPixels.h
echo "made ${#sizes[@]} sizes, packaging/velometra.ico and src/platform/qt/QtIconPixels.h from $svg"
