#!/usr/bin/env bash
# Values an application negotiates hold for a scan without the dialog, and
# the user's saved settings stay as they were.
#
#   e2e_negotiated.sh BUILD_DIR NAME
#
# Each run seeds the settings file with user values that differ from what
# the tool negotiates (another mode, 300 dpi, another area) and the map file
# with a tone curve of the user's, then takes a 2 × 3 inch frame at (1, 1)
# inch at 200 dpi, the values set once, before MSG_ENABLEDS (--reapply no,
# and the tool's default, which must mean the same). The frame is given in
# inches, centimetres and pixels, one unit per mode, and the image comes by
# a different mechanism each time (the source's DIB, the source's own BMP
# file, the tool's strips; the tool itself fails a run whose DAT_IMAGEINFO
# is not the negotiated mode and resolution). Each image must be 400 × 600,
# say 200 dpi, and equal pixel for pixel the chart rendered for the window
# and tone table the scanner received (chart_reference, from the simulator's
# request log, which also refuses a window of another mode); that window
# must be the frame at the scanner's optical resolution, 1 inch in from the
# bed's corner; black and white also carries the negotiated brightness. The
# settings and map files must be byte for byte what was seeded. Last, the
# source is enabled with its dialog, whose scan button must deliver the
# user's saved settings.
#
# The simulator's model comes from QS_SIM_CONFIG (set by CTest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
name=$2
. "$here/e2e_common.sh"
work=$(mktemp -d "$build/e2e-nego-$name.XXXXXX")

# run TAG MODE SEED_MODE UNITS AREA XFER [tool options...]
run() {
  local tag=$1 mode=$2 seed_mode=$3 units=$4 area=$5 xfer=$6
  shift 6
  local log="$work/$tag-requests.log" out="$work/$tag.bmp"
  local map="$map_dir/QSMAPX.MAP"
  seed "$seed_mode" "$map"
  acquire "$tag" "$log" --showui 0 --mode "$mode" --resolution 200 --units "$units" \
    --area "$area" --xfer "$xfer" --out "$out" "$@"
  ! grep -q '^reapply:' "$work/$tag.log" || fail "$tag: the values were set again after MSG_XFERREADY"

  cmp -s "$work/seeded.ini" "$ini" ||
    fail "$tag: the settings file changed: $(diff <(tr -d '\r' <"$work/seeded.ini") <(tr -d '\r' <"$ini") | tr '\n' ' ')"
  cmp -s "$work/seeded.map" "$map" || fail "$tag: the map file changed"

  [ -f "$out" ] || fail "$tag: no image written"
  local got
  got=$(identify -format '%w %h' "$out") || fail "identify cannot read $out"
  [ "$got" = "400 600" ] || fail "$tag: image is $got, expected 400 600"
  got=$(identify -units PixelsPerInch -format '%x %y' "$out")
  [ "$got" = "200 200" ] || fail "$tag: image says $got dpi, expected 200 200"

  same_as_chart "$tag" "$log" "$mode" 200 "$out"
  local frame="left=$optical top=$optical width=$((2 * optical)) length=$((3 * optical))"
  case $window in
    *"window: $frame xres=200 yres=200 "*) ;;
    *) fail "$tag: the scanner's window is not $frame at 200 dpi" ;;
  esac
  echo "ok: $tag"
  last_window=$window
}

map_dir=$(temp_dir)
[ -n "$map_dir" ] || { rm -rf "$work"; fail "no temporary directory in the prefix"; }
keep "$ini" ini
keep "$map_dir/QSMAPX.MAP" map
trap 'restore "$ini" ini; restore "$map_dir/QSMAPX.MAP" map; rm -rf "$work"' EXIT

run colour colour 1 inches 1,1,3,4 native --reapply no
run grey grey 0 cm 2.54,2.54,7.62,10.16 file --reapply no
# The tool's default does not set the values again either. Brightness 101
# is the window's threshold byte 100.
run bw bw 0 pixels 200,200,600,800 memory --brightness 101
case $last_window in *" threshold=100 "*) ;; *) fail "bw: the window's threshold is not 100" ;; esac
echo "ok: negotiated values of $name hold without the dialog"

# After those scans the dialog opens on the user's own settings: its scan
# button, pressed at once, delivers the saved colour area at 300 dpi. The
# dialog holds the area as pixels of its preview pane, so the edges it saves
# back may move by up to one pane pixel (under 5/100 inch on either bed);
# every other saved value and the tone state stay exactly as they were.
log="$work/dialog-requests.log" out="$work/dialog.bmp"
acquire dialog "$log" --showui 1 --dialog "click:790" --xfer native --out "$out"
for key in "I/O ADDR" Mode Resolution Scaling X-Scaling Y-Scaling Transparency Speed Filter Dither \
  Unit Automatic Flip Invert Model; do
  [ "$(value "$ini" "$key")" = "$(value "$work/seeded.ini" "$key")" ] ||
    fail "dialog: the saved $key became $(value "$ini" "$key")"
done
for key in "Prescan Length" Top Bottom Left Right Width Length; do
  near "$(value "$ini" "$key")" "$(value "$work/seeded.ini" "$key")" 5 ||
    fail "dialog: the saved $key moved from $(value "$work/seeded.ini" "$key") to $(value "$ini" "$key")"
done
cmp -s "$work/seeded.map" "$map_dir/QSMAPX.MAP" || fail "dialog: the saved tone state changed"
got=$(identify -format '%w %h' "$out") || fail "identify cannot read $out"
set -- $got
near "$1" $(($(value "$ini" Width) * 3)) 1 && near "$2" $(($(value "$ini" Length) * 3)) 1 ||
  fail "dialog: image is $got, not the saved area at 300 dpi"
same_as_chart dialog "$log" colour 300 "$out"
echo "ok: the dialog of $name opens on the user's saved settings ($got)"
