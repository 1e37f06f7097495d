#!/usr/bin/env bash
# An application of a later TWAIN generation against a source: it asks
# MSG_QUERYSUPPORT first, queries ICAP_BRIGHTNESS, reads back every value it
# sets and the frame, and scans without the dialog (the tool's --modern).
#
#   e2e_modern.sh BUILD_DIR NAME
#
# Every pixel type by every transfer mechanism must deliver exactly the
# negotiated image: 150 dpi across and 250 down, read back as set, the frame
# 1, 1, 5, 7 inches given in inches, centimetres or pixels and read back in
# the same unit; the pixels equal the chart rendered for the window the
# scanner received, through the user's own tone tables. No message box may
# open, and the settings and map files (the map with the user's hue and
# saturation as well) stay byte for byte as they were. Last, a frame of
# 1, 1, 9, 7 inches is answered TWRC_CHECKSTATUS, reads back cut at the
# bed's right edge, and exactly the cut frame is scanned.
#
# The simulator's model comes from QS_SIM_CONFIG (set by CTest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
name=$2
. "$here/e2e_common.sh"
work=$(mktemp -d "$build/e2e-modern-$name.XXXXXX")

map_dir=$(temp_dir)
[ -n "$map_dir" ] || { rm -rf "$work"; fail "no temporary directory in the prefix"; }
map="$map_dir/QSMAPX.MAP"
keep "$ini" ini
keep "$map" map
trap 'restore "$ini" ini; restore "$map" map; rm -rf "$work"' EXIT
# A message box has a text; the wait notice the tool also sees has none.
box='^msgbox: caption=.* text="[^"]'

# run TAG MODE XFER UNITS AREA WIDTH LENGTH: one acquisition; the image must
# be WIDTH x LENGTH inches of the bed from (1, 1) inch.
run() {
  local tag=$1 mode=$2 xfer=$3 units=$4 area=$5 width=$6 length=$7
  local log="$work/$tag-requests.log" out="$work/$tag.bmp" hue=
  # Hue and saturation apply to colour only; the chart has none of its own.
  [ "$mode" = colour ] || hue=yes
  seed 1 "$map" $hue
  acquire "$tag" "$log" --modern --showui 0 --mode "$mode" --resolution 150x250 --units "$units" \
    --area "$area" --xfer "$xfer" --out "$out"
  local l="$work/$tag.lines"
  tr -d '\r' <"$work/$tag.log" >"$l"
  grep -q '^querysupport: ICAP_PIXELTYPE' "$l" || fail "$tag: the tool did not ask MSG_QUERYSUPPORT"
  grep -q '^cap: ICAP_BRIGHTNESS' "$l" || fail "$tag: the tool did not query the brightness"
  ! grep -q "$box" "$l" || fail "$tag: a message box opened: $(grep "$box" "$l" | head -1)"
  grep -q '^readback: ICAP_XRESOLUTION current=150 set=150$' "$l" &&
    grep -q '^readback: ICAP_YRESOLUTION current=250 set=250$' "$l" ||
    fail "$tag: the resolutions set do not read back"
  grep -q '^layout: readback .*[^)]$' "$l" || fail "$tag: the frame does not read back as set"

  cmp -s "$work/seeded.ini" "$ini" || fail "$tag: the settings file changed"
  cmp -s "$work/seeded.map" "$map" || fail "$tag: the map file changed"

  local got want="$((width * 150)) $((length * 250))"
  got=$(identify -format '%w %h' "$out") || fail "identify cannot read $out"
  [ "$got" = "$want" ] || fail "$tag: image is $got, expected $want"
  grep -q '^imageinfo: rc=0 (SUCCESS) XResolution=150 YResolution=250 ' "$l" ||
    fail "$tag: the image information does not say 150 by 250 dpi"
  same_as_chart "$tag" "$log" "$mode" 150 "$out" 250
  case $window in
    *"window: left=$optical top=$optical "*) ;;
    *) fail "$tag: the scanner's window does not start 1 inch in" ;;
  esac
  [ "$mode" = bw ] || case $window in
    *" tone=curve"*) ;;
    *) fail "$tag: the scan did not go through the user's tone tables" ;;
  esac
  echo "ok: $tag"
}

# Each pixel type by each mechanism; the frame's unit changes along.
units=(inches cm pixels)
areas=(1,1,5,7 2.54,2.54,12.7,17.78 150,250,750,1750)
i=0
for mode in colour grey bw; do
  for xfer in native memory file; do
    run "$mode-$xfer" "$mode" "$xfer" "${units[i % 3]}" "${areas[i % 3]}" 4 6
    i=$((i + 1))
  done
done

# Beyond the bed: cut at its right edge, which lies bed_width hundredths in.
seed 1 "$map"
tag=clipped log="$work/clipped-requests.log" out="$work/clipped.bmp"
acquire "$tag" "$log" --modern --showui 0 --mode colour --resolution 150 --units inches \
  --area 1,1,9,7 --xfer native --out "$out"
tr -d '\r' <"$work/$tag.log" >"$work/$tag.lines"
grep -q '^layout: set Frame=.* rc=2 (CHECKSTATUS)' "$work/$tag.lines" ||
  fail "$tag: a frame beyond the bed is not answered TWRC_CHECKSTATUS"
right=$(printf '%d.%02d' $((bed_width / 100)) $((bed_width % 100)))
grep -q "^layout: readback Frame=1.0000,1.0000,${right}00,7.0000 inches" "$work/$tag.lines" ||
  fail "$tag: the frame does not read back cut at $right inches"
! grep -q "$box" "$work/$tag.lines" || fail "$tag: a message box opened"
want="$(((bed_width - 100) * 150 / 100)) 900"
got=$(identify -format '%w %h' "$out") || fail "identify cannot read $out"
[ "$got" = "$want" ] || fail "$tag: image is $got, expected $want"
same_as_chart "$tag" "$log" colour 150 "$out"
echo "ok: $tag"
echo "ok: $name answers today's applications without side effects or boxes"
