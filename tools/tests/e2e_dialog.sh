#!/usr/bin/env bash
# A user's scan through the source's own dialog, played by the acquisition
# tool: grey at 150 dpi, a prescan, an area dragged on the preview, a zoom
# into it, then the scan button. The image the application receives must be
# the area the dialog saved, at 150 dpi, equal pixel for pixel to the chart
# rendered for the window and tone table the scanner received.
#
#   e2e_dialog.sh BUILD_DIR NAME
#
# The simulator's model comes from QS_SIM_CONFIG (set by CTest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
name=$2
. "$here/e2e_common.sh"
work=$(mktemp -d "$build/e2e-dialog-$name.XXXXXX")
# The settings file goes back as it was.
if [ -e "$ini" ]; then cp -p "$ini" "$work/kept.ini"; fi
trap 'if [ -e "$work/kept.ini" ]; then cp -p "$work/kept.ini" "$ini"; else rm -f "$ini"; fi; rm -rf "$work"' EXIT

# The user's saved settings: colour at 300 dpi, a small area in the bed's
# lower right, away from where the new area is dragged.
{
  printf '[%s]\r\n' "$product"
  printf '%s\r\n' "I/O ADDR=25" "Mode=0" "Resolution=300" "Scaling=0" "X-Scaling=100" \
    "Y-Scaling=100" "Transparency=0" "Speed=0" "Filter=0" "Dither=0" "Unit=0" \
    "Prescan Length=1100" "Automatic=1" "Flip=0" "Invert=0" "Top=1000" "Bottom=1100" \
    "Left=700" "Right=800" "Width=100" "Length=100" "Model=0"
} >"$ini"

# Mode list entry 1 is grey; 704 the resolution, 791 prescan, 796 the pane,
# 792 zoom, 790 scan.
steps="select:702:1;type:704:150;click:791;drag:796:20,30,60,50;click:792;click:790"
log="$work/requests.log" out="$work/dialog.bmp"
acquire dialog "$log" --showui 1 --dialog "$steps" --xfer native --out "$out"

[ "$(value "$ini" Mode)" = 1 ] || fail "the dialog saved mode $(value "$ini" Mode), not grey"
[ "$(value "$ini" Resolution)" = 150 ] || fail "the dialog saved $(value "$ini" Resolution) dpi, not 150"
width=$(value "$ini" Width) length=$(value "$ini" Length) left=$(value "$ini" Left) top=$(value "$ini" Top)
# The drag went from 20 % to 60 % of the pane across and 30 % to 50 % down
# (the pane's border pixels move the edges a little).
near "$left" $((bed_width * 20 / 100)) 12 && near "$width" $((bed_width * 40 / 100)) 12 &&
  near "$top" $((bed_length * 30 / 100)) 12 && near "$length" $((bed_length * 20 / 100)) 12 ||
  fail "the saved area ($left, $top) $width x $length is not the dragged one"

same_as_chart dialog "$log" grey 150 "$out"
case $window in
  *"window: left=$((left * optical / 100)) top=$((top * optical / 100)) "*"xres=150 yres=150 "*) ;;
  *) fail "the scanner's window does not start at the saved area ($left, $top)" ;;
esac
got=$(identify -format '%w %h' "$out") || fail "identify cannot read $out"
set -- $got
near "$1" $((width * 150 / 100)) 1 || fail "image width $1 for a saved width of $width"
near "$2" $((length * 150 / 100)) 1 || fail "image length $2 for a saved length of $length"
echo "ok: the dialog's area of $name arrives at the application ($got at 150 dpi)"
