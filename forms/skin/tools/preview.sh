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

# Mock of the main window (546 wide) with the pictures where the window places them, some
# labels in the window's font, chart backgrounds, the grid's header and rows, and the popup menu.
p=$out/png
song=/usr/share/fonts/truetype/arphic/uming.ttc
sans=DejaVu-Sans
bold=DejaVu-Sans-Bold
args=(-size 546x400 "xc:#D0DFEF")
place() { args+=("(" "$p/$1.png" ${4:-} ")" -geometry "+$2+$3" -composite); }
text() { args+=(-font "$1" -pointsize "$2" -fill "$3" -gravity NorthWest -annotate "+$4+$5" "$6"); }
place strip_status 0 0 "-crop 546x33+0+0 +repage"
place frame_wave_chart 2 34 "-crop 273x161+0+0 +repage"
place frame_stream_chart 276 34 "-crop 270x161+0+0 +repage"
args+=("(" -size 251x141 "gradient:#CCE6FF-#C0C0C0" ")" -geometry +14+44 -composite)
args+=("(" -size 249x140 "gradient:#C0C0C0-#CCE6FF" ")" -geometry +285+44 -composite)
# a waveform (left blue, right yellow) and some level bars
wave_l="" wave_r=""
for x in $(seq 0 250); do
  yl=$(awk -v x="$x" 'BEGIN{printf "%d", 114 + 40*sin(x/9)*sin(x/53)}')
  yr=$(awk -v x="$x" 'BEGIN{printf "%d", 114 + 25*sin(x/7+1)*sin(x/41)}')
  wave_l+="$((14 + x)),$yl "; wave_r+="$((14 + x)),$yr "
done
args+=(-fill none -stroke '#FFFF00' -draw "polyline $wave_r" -stroke '#0000FF' -draw "polyline $wave_l" -stroke none)
for x in $(seq 0 2 248); do
  h=$(awk -v x="$x" 'BEGIN{printf "%d", 6 + 50*(0.5+0.5*sin(x/13))*(0.6+0.4*sin(x/5))}')
  args+=(-fill '#3030F0' -draw "line $((285 + x)),113 $((285 + x)),$((113 - h))")
  args+=(-fill '#E0E000' -draw "line $((285 + x)),114 $((285 + x)),$((114 + h * 3 / 4))")
done
place strip_control_panel 0 195
place button_mixer_normal 8 203
place button_record_hover 44 203
place button_restart_normal 80 203
place button_pause_normal 116 203
place button_stop_normal 153 203
place button_play_normal 190 204
place thumb_recording_normal 273 208
place thumb_playback_normal 414 208
place button_files_normal 505 203
place icon_format_wav 20 9
place icon_folder 2 238
text "$song" 12 black 59 12 "WAV"
text "$song" 12 black 101 12 "44 kHz"
text "$song" 12 black 155 12 "16 bit"
text "$song" 12 black 190 12 "stereo"
text "$bold" 13 'rgb(160,160,160)' 320 11 "Recording"
text "$bold" 13 'rgb(200,80,80)' 319 10 "Recording"
text "$sans" 18 silver 414 8 "00:01:23"
text "$sans" 18 navy 413 7 "00:01:23"
text "$song" 12 black 26 240 "/home/user/Music \\"
text "$song" 12 'rgb(255,0,0)' 140 240 "rec_0001.wav"
# the grid: header (fixed colour) and rows
args+=(-fill '#B7C6D6' -draw "rectangle 0,254 546,270")
cols=(0 220 295 370 520)
for c in 0 1 2 3; do
  args+=(-fill '#B7C6D6' -stroke '#8FA3BD' -draw "rectangle $((cols[c])),254 $((cols[c + 1])),270" -stroke none)
done
place sort_up 2 256
captions=("文件名" "持续时间" "大小,KB" "日期       时间")
for c in 0 1 2 3; do text "$song" 12 black $((cols[c] + 20)) 256 "${captions[c]}"; done
names=(rec_0001.wav rec_0002.mp3 interview.wma rec_0003.wav)
icons=(wav mp3 wma wav)
for r in 0 1 2 3; do
  y=$((271 + 17 * r))
  [ "$r" -eq 1 ] && args+=(-fill '#D9E9F9' -draw "rectangle 0,$y 546,$((y + 16))")
  args+=(-stroke '#A9B9CC' -fill none -draw "line 0,$((y + 16)) 546,$((y + 16))" -stroke none)
  place "icon_file_${icons[r]}" 1 $((y + 1))
  text "$song" 12 black 48 $((y + 2)) "${names[r]}"
  text "$song" 12 black 226 $((y + 2)) "00:02:14"
  text "$song" 12 black 301 $((y + 2)) "23 150"
  text "$song" 12 black 376 $((y + 2)) "2024-05-01 10:21:07"
done
# the popup menu
mx=300 my=300
args+=(-fill white -stroke '#8FA3BD' -draw "rectangle $mx,$my $((mx + 130)),$((my + 98))" -stroke none)
items=("menu_play:播放" "menu_stop:停止" "-" "menu_rename:重命名文件" "menu_delete:删除文件" "menu_convert_mp3:转换为 MP3")
y=$((my + 3))
for it in "${items[@]}"; do
  if [ "$it" = "-" ]; then
    args+=(-fill '#C8D2DE' -draw "line $((mx + 4)),$((y + 3)) $((mx + 126)),$((y + 3))"); y=$((y + 7)); continue
  fi
  place "${it%%:*}" $((mx + 4)) $y
  text "$song" 12 black $((mx + 28)) $((y + 2)) "${it#*:}"
  y=$((y + 18))
done
convert "${args[@]}" "$out/mock.png"
convert "$out/mock.png" -filter point -resize 200% "$out/mock_2x.png"
echo "$out/mock.png"
