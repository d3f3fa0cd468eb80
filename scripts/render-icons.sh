#!/usr/bin/env bash
# Renders the PNG icons from their SVG sources, so that every size stays in
# step with the drawing: packaging/icons/hicolor/scalable/<context>/<name>.svg
# becomes packaging/icons/hicolor/<N>x<N>/<context>/<name>.png for each size.
# Run it after changing an SVG and commit the PNGs with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/packaging/icons/hicolor
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }

sizes=(16 22 24 32 48 64 128 256 512)
shopt -s nullglob
for svg in "$icons"/scalable/*/*.svg; do
  context=$(basename "$(dirname "$svg")")
  name=$(basename "$svg" .svg)
  for n in "${sizes[@]}"; do
    out=$icons/${n}x${n}/$context/$name.png
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$n" --height "$n" --format png --output "$out" "$svg"
  done
done
# PNGs whose source is gone.
for png in "$icons"/*x*/*/*.png; do
  context=$(basename "$(dirname "$png")")
  [ -f "$icons/scalable/$context/$(basename "$png" .png).svg" ] || rm -f "$png"
done
