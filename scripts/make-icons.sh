#!/usr/bin/env bash
# Derives the desktop icons in assets/icons/ from assets/brivano.ico (ImageMagick):
#   hicolor/<N>x<N>/apps/brivano-kavunde.png for the freedesktop sizes, and
#   next to hicolor/scalable/apps/brivano-kavunde.svg, the same picture as shapes, kept by hand.
# The icon holds 16, 32 and 64 px frames: those are taken as they are, 22, 24 and 48 are scaled
# down from 64, and 128 and 256 are drawn from the shapes of the SVG (scaling 64 px up would blur).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ico="$here/assets/brivano.ico"
out="$here/assets/icons/hicolor"
svg="$out/scalable/apps/brivano-kavunde.svg"

frame() {  # size -> index of the frame of that size in the icon, or nothing
  identify -format '%p %w\n' "$ico" | awk -v s="$1" '$2 == s { print $1; exit }'
}
for size in 16 22 24 32 48 64 128 256; do
  dir="$out/${size}x${size}/apps"
  mkdir -p "$dir"
  png="$dir/brivano-kavunde.png"
  index="$(frame "$size")"
  if [ -n "$index" ]; then
    convert "$ico[$index]" -strip "$png"
  elif [ "$size" -lt 64 ]; then
    convert "$ico[$(frame 64)]" -filter Lanczos -resize "${size}x${size}" -strip "$png"
  else
    # The SVG's shapes on its 64-unit grid, scaled.
    k=$((size / 64))
    r() { echo $(($1 * k)); }
    convert -size "${size}x${size}" xc:none \
      -fill '#1f2937' -draw "roundrectangle $(r 2),$(r 2) $(($(r 62) - 1)),$(($(r 62) - 1)) $(r 8),$(r 8)" \
      -fill '#f59e0b' -draw "rectangle $(r 12),$(r 14) $(($(r 51) - 1)),$(($(r 23) - 1))" \
      -fill '#10b981' -draw "rectangle $(r 12),$(r 28) $(($(r 43) - 1)),$(($(r 37) - 1))" \
      -fill '#3b82f6' -draw "rectangle $(r 12),$(r 42) $(($(r 31) - 1)),$(($(r 51) - 1))" \
      -strip "$png"
  fi
  echo "$png: $(identify -format '%wx%h' "$png")"
done
