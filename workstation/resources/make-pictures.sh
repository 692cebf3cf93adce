#!/usr/bin/env bash
# Draws the workstation's own pictures (splash, waiting strip, the few icons that no theme icon
# fits) with ImageMagick. The results are committed; run this again only to change them. The
# pictures that stand for commands are drawn at build time from the Breeze theme
# (icons/breeze-icons.map).
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/images"
mkdir -p "$out"
font=DejaVu-Sans

# Splash: a calm gradient with the product title.
title_font="$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')"
convert -size 448x300 gradient:'#2A82E4'-'#CCE8FF' -font "$title_font" -fill white -pointsize 30 \
  -gravity center -annotate +0-20 'Lumdex影像扫描加工系统' -pointsize 14 -annotate +0+28 '正在启动…' \
  -strip -quality 85 "$out/welcome.jpg"

# Waiting strip: 30 frames of a block sliding along a 214 x 15 track, looping.
frames=()
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for i in $(seq 0 29); do
  x=$(( i * 184 / 29 ))
  convert -size 214x15 xc:'#CCE8FF' -fill '#2A82E4' -draw "roundrectangle $x,2 $((x + 29)),12 4,4" \
    "$tmp/f$(printf %02d "$i").png"
  frames+=("$tmp/f$(printf %02d "$i").png")
done
convert -delay 4 -loop 0 "${frames[@]}" -layers Optimize "$out/waiting.gif"

# Icons: a rounded tile with a short mark, coloured per name so neighbours differ.
icon() { # name mark
  local name="$1" mark="$2" hue
  hue=$(( $(printf '%s' "$name" | cksum | cut -d' ' -f1) % 360 ))
  convert -size 24x24 xc:none -fill "hsl($hue,60%,45%)" -draw 'roundrectangle 1,1 22,22 4,4' \
    -font "$font" -fill white -pointsize 10 -gravity center -annotate +0+0 "$mark" -strip "$tmp/icon.png"
  case "$name" in
    *.ico) convert "$tmp/icon.png" "$out/$name" ;;
    *) cp "$tmp/icon.png" "$out/$name" ;;
  esac
}

while read -r name mark; do
  [ -n "$name" ] && icon "$name" "$mark"
done <<'LIST'
logo_vorn_kp.ico V
title_mode_jg.png JG
title_mode_qc.png QC
image_dots.png DT
icon_aj.png AJ
icon_jn.png JN
icon_ywyj.png YW
LIST

# The title row's background.
convert -size 8x46 gradient:'#FFFFFF'-'#E6F1FC' -strip "$out/bg_title.png"
