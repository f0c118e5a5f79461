#!/usr/bin/env bash
# Renders the skin into a scratch folder and makes two pictures to judge it by eye:
# a contact sheet of every picture scaled up four times (pixels kept square) and a mock of the
# window's top part with the pictures placed where the window places them.
#   forms/skin/tools/preview.sh [scratch folder]     (default: /tmp/zembrel-skin-preview)
set -euo pipefail
skin=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/zembrel-skin-preview}
mkdir -p "$out/png"
for f in "$skin"/svg/*.svg; do
  rsvg-convert -o "$out/png/$(basename "${f%.svg}").png" "$f"
done

# Contact sheet: small pictures on the window colour, four times their size.
small=()
for f in "$out"/png/*.png; do
  w=$(identify -format %w "$f")
  [ "$w" -lt 100 ] && small+=("$f")
done
montage "${small[@]}" -background '#D0DFEF' -filter point -resize 400% \
  -geometry +8+8 -tile 8x -pointsize 9 "$out/sheet_small.png"
montage "${small[@]}" -background '#D0DFEF' -geometry +6+6 -tile 12x "$out/sheet_small_1x.png"
echo "$out/sheet_small.png"

# Mock of the window's top part (546 wide), real size and twice the size.
p=$out/png
if [ -f "$p/strip_status.png" ] && [ -f "$p/strip_control_panel.png" ]; then
  args=(-size 546x260 "xc:#D0DFEF")
  place() { [ -f "$p/$1.png" ] && args+=("(" "$p/$1.png" $4 ")" -geometry "+$2+$3" -composite); return 0; }
  crop() { echo "-crop $1+0+0 +repage"; }
  place strip_status 0 0 "$(crop 546x33)"
  place frame_wave_chart 2 34 "$(crop 273x161)"
  place frame_stream_chart 276 34 "$(crop 270x161)"
  args+=(-fill '#C0D1FF' -draw "rectangle 14,44 264,184" -draw "rectangle 285,44 533,183")
  place strip_control_panel 0 195 ""
  place button_mixer_normal 8 203 ""
  place button_record_hover 44 203 ""
  place button_restart_normal 80 203 ""
  place button_pause_normal 116 203 ""
  place button_stop_normal 153 203 ""
  place button_play_normal 190 204 ""
  place thumb_recording_normal 273 208 ""
  place thumb_playback_normal 414 208 ""
  place button_files_normal 505 203 ""
  place icon_format_wav 20 9 ""
  place icon_folder 2 238 ""
  convert "${args[@]}" "$out/mock.png"
  convert "$out/mock.png" -filter point -resize 200% "$out/mock_2x.png"
  echo "$out/mock.png"
fi
