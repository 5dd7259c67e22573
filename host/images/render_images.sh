#!/usr/bin/env bash
# Renders the installer window's images as 32-bit PNGs with straight alpha
# (the window converts them to premultiplied bitmaps before blending):
#
#   background.png  stretched over the whole window: a light, calm gradient
#                   with soft waves along the bottom edge. Opaque, so that
#                   the colour behind it never shows through.
#   center.png      the product's mark on the welcome, uninstall, progress
#                   and error pages: the icon's blue tile with its "T", on a
#                   transparent ground.
#   error.png       the badge laid over the bottom-right corner of the mark
#                   on the error page.
#
#   render_images.sh OUTPUT_DIR [CONVERT]
set -euo pipefail
out=$1
convert=${2:-convert}
mkdir -p "$out"

# The icon's blue, top to bottom.
tile_top='#2f5fb3'
tile_bottom='#1a3c7c'

# No time stamps, so that the same sources render the same bytes.
png_options=(-strip -define png:exclude-chunks=date,time)

# Background: 16:10, about the window's proportions, so the stretch barely
# shows. The waves are light enough that black text and buttons stay clear
# over them.
render_background() {
  local w=640 h=400
  "$convert" -size "${w}x${h}" 'gradient:#ffffff-#edf2f9' \
    -fill '#e3ebf6' -draw "path 'M 0,318 C 150,286 300,350 460,322 S 600,296 640,304 L 640,400 L 0,400 Z'" \
    -fill '#d5e1f1' -draw "path 'M 0,356 C 170,330 330,384 500,356 S 610,342 640,348 L 640,400 L 0,400 Z'" \
    -alpha set -channel A -evaluate set 100% +channel \
    "${png_options[@]}" "PNG32:$out/background.png"
}

# The tile is drawn with the icon's proportions: corner radius and the
# letter's bars are the same fractions of its size. The image is the tile
# and a margin for its shadow, no more: the error badge is placed by the
# image's bottom-right corner and so overlaps the tile's corner.
render_center() {
  local tile=136 margin=8
  local s=$((tile + 2 * margin))
  local parts
  mapfile -t parts < <(awk -v s="$tile" -v m="$margin" 'BEGIN {
    r = s * 0.19; t = 2 * int(s * 0.06 + 0.5);
    left = int(s * 0.25 + 0.5); right = s - left; top = left;
    stem = s / 2 - t / 2; bottom = s - int(s * 0.22 + 0.5); c = t / 5;
    # Pixel i spans [i - 0.5, i + 0.5] in drawing coordinates.
    printf "roundrectangle %g,%g %g,%g %g,%g\n", m - 0.5, m - 0.5, m + s - 0.5, m + s - 0.5, r, r;
    printf "roundrectangle %g,%g %g,%g %g,%g\n", m + left - 0.5, m + top - 0.5,
           m + right - 0.5, m + top + t - 0.5, c, c;
    printf "roundrectangle %g,%g %g,%g %g,%g\n", m + stem - 0.5, m + top - 0.5,
           m + stem + t - 0.5, m + bottom - 0.5, c, c;
  }')
  local shape=${parts[0]} bar=${parts[1]} stem=${parts[2]}

  # The shadow: the tile's shape, faint, a little lower and blurred, so that
  # the tile sits on the page without a hard edge.
  "$convert" -size "${s}x${s}" xc:none \
    \( -size "${s}x${s}" xc:none -fill "rgba(26,60,124,0.28)" -draw "$shape" \
       -geometry +0+3 -channel A -blur 0x3 +channel \) -composite \
    \( -size "${s}x${s}" "gradient:$tile_top-$tile_bottom" -alpha set \
       \( -size "${s}x${s}" xc:none -fill white -draw "$shape" \) \
       -compose DstIn -composite -compose Over \) -composite \
    -fill white -draw "$bar" -draw "$stem" \
    "${png_options[@]}" "PNG32:$out/center.png"
}

# A red disc with a white rim, so that it stands apart from whatever it
# covers, and a white exclamation mark whose stem edges fall on pixel
# bounds (pixel i spans [i - 0.5, i + 0.5] in drawing coordinates).
render_error() {
  local s=48
  "$convert" -size "${s}x${s}" xc:none \
    -fill white -draw "circle 23.5,23.5 23.5,0.5" \
    \( -size "${s}x${s}" 'gradient:#e5484d-#b8262b' -alpha set \
       \( -size "${s}x${s}" xc:none -fill white -draw "circle 23.5,23.5 23.5,3" \) \
       -compose DstIn -composite \) \
    -compose Over -composite \
    -fill white -draw "roundrectangle 20.5,9.5 26.5,29.5 2,2" -draw "circle 23.5,35.5 23.5,32.5" \
    "${png_options[@]}" "PNG32:$out/error.png"
}

render_background
render_center
render_error
