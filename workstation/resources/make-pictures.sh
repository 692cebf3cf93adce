#!/usr/bin/env bash
# Draws the workstation's neutral pictures (splash, waiting strip, icons) with ImageMagick.
# The results are committed; run this again only to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/images"
mkdir -p "$out"
font=DejaVu-Sans

# Splash: a calm gradient with the program name.
convert -size 448x300 gradient:'#2A82E4'-'#CCE8FF' -font "$font" -fill white -pointsize 34 \
  -gravity center -annotate +0-20 'corvane vorn' -pointsize 14 -annotate +0+28 'loading' \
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
action_set.png AS
booksort.png BS
file_del.png FD
file_rename.png FR
file_replace.png FP
file_split.png FS
folder_del.png DD
folder_new.png DN
folder_open.png DO
folder_rename.png DR
image_add.png IA
multview.png MV
refresh.png R
root_dir.png RD
tooltip_info.png i
tooltip_warn.png !
window_close.png X
window_hide.png _
window_max.png []
Down.png v
Up.png ^
checkbox_checked.png ok
drop_arrow.png v
title_mode_jg.png JG
title_mode_qc.png QC
toolbar_more.png ..
icon_dict.png DI
ico_nav_entry.png NE
ico_nav_template.png NT
file_all.png FA
file_checked.png FC
folder_add.png D+
folder_batch.png DB
angle180.ico 18
area_in.png AI
area_out.png AO
colour_set.png CS
context_deep.ico C+
context_light.ico C-
correct_auto.png CA
correct_dot.png CD
ico_cancel.png NO
ico_ok.png OK
image_bg_color.png BG
image_binary.png BI
image_clear_bg.png CB
image_color.png CO
image_copy.png CP
image_correct.png IC
image_cut.png CT
image_dots.png DT
image_dpi.png DP
image_flip.png FL
image_font.png F
image_hor.png H
image_merge.png MG
image_ocr.png OC
image_pagesize.png PS
image_paste.png PA
image_rotate.png RO
image_sign_code.png SC
image_signet.png SG
image_slope.png SL
image_split.png SP
image_ver.png V
img_adapt_height.png AH
img_adapt_none.png AN
img_adapt_screen.png AS
img_adapt_width.png AW
img_bg_board.png BB
left90.ico L
page_first.png |<
page_last.png >|
page_margin.png PM
page_next.ico >
page_pre.ico <
redo.png RE
right90.ico R
save.png SV
signet_blue.png SB
signet_red.png SR
slop_auto.ico SA
slop_left.png S<
slop_line.ico S-
slop_right.png S>
undo.png UN
icon_aj.png AJ
icon_jn.png JN
icon_ywyj.png YW
qc_new.png Q+
qc_open.png QO
zoom_in.ico Z+
zoom_out.ico Z-
LIST

# The title row's background.
convert -size 8x46 gradient:'#FFFFFF'-'#E6F1FC' -strip "$out/bg_title.png"
