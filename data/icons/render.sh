#!/usr/bin/env bash
# Renders the icon's PNGs from the SVG (run after changing it; the PNGs are kept in git).
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" com.tamsel.pelorin.svg -o "hicolor/${size}x${size}/com.tamsel.pelorin.png"
done
