#!/usr/bin/env bash
# Renders the PNG icons from orvanel.svg (run after editing the drawing;
# the PNGs are committed so that installing needs no SVG tool).
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" orvanel.svg -o "orvanel-$size.png"
done
