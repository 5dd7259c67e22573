#!/usr/bin/env bash
# Renders the installer's icon: a rounded square in deep blue with a white
# "T", drawn afresh at each size so that the small sizes stay sharp (every
# edge of the letter falls on a pixel boundary).
#
#   render_icon.sh OUTPUT.ico [CONVERT]
set -euo pipefail
out=$1
convert=${2:-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sizes=(16 24 32 48 256)
top_colour='#2f5fb3'
bottom_colour='#1a3c7c'

# Prints the draw commands for one size. The background keeps a margin of a
# thirty-second of the size; the letter's stroke is an even number of pixels,
# so that its stem is centred exactly.
geometry() {
  awk -v s="$1" 'BEGIN {
    m = int(s / 32); r = s * 0.19;
    t = 2 * int(s * 0.06 + 0.5); if (t < 2) t = 2;
    bar_left = int(s * 0.25 + 0.5); bar_right = s - bar_left;
    bar_top = int(s * 0.25 + 0.5);
    stem_left = s / 2 - t / 2; stem_bottom = s - int(s * 0.22 + 0.5);
    c = t / 5;
    # Pixel i spans [i - 0.5, i + 0.5] in drawing coordinates.
    printf "box %g,%g %g,%g %g,%g\n", m - 0.5, m - 0.5, s - m - 0.5, s - m - 0.5, r, r;
    printf "bar roundrectangle %g,%g %g,%g %g,%g\n", bar_left - 0.5, bar_top - 0.5,
           bar_right - 0.5, bar_top + t - 0.5, c, c;
    printf "stem roundrectangle %g,%g %g,%g %g,%g\n", stem_left - 0.5, bar_top - 0.5,
           stem_left + t - 0.5, stem_bottom - 0.5, c, c;
  }'
}

layers=()
for size in "${sizes[@]}"; do
  mapfile -t parts < <(geometry "$size")
  box=${parts[0]#box }
  bar=${parts[1]#bar }
  stem=${parts[2]#stem }
  layer="$work/icon_$size.png"
  "$convert" -size "${size}x${size}" "gradient:$top_colour-$bottom_colour" -alpha set \
    \( -size "${size}x${size}" xc:none -fill white -draw "roundrectangle $box" \) \
    -compose DstIn -composite -compose Over \
    -fill white -draw "$bar" -draw "$stem" \
    -strip -define png:exclude-chunks=date,time "PNG32:$layer"
  layers+=("$layer")
done
"$convert" "${layers[@]}" -strip "ICO:$out.tmp"
mv "$out.tmp" "$out"
