#!/usr/bin/env bash
# A user's tone adjustments through the source's own dialog, played by the
# acquisition tool: a prescan, the tone curve with its middle dragged up,
# the levels with an input shadow and an output highlight typed, then the
# scan button. The scanner must receive the tables the dialogs composed, the
# map file must hold the same tables, and the image the application receives
# must equal, pixel for pixel, the chart rendered through them.
#
#   e2e_curve_levels.sh BUILD_DIR NAME
#
# The simulator's model comes from QS_SIM_CONFIG (set by CTest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
name=$2
. "$here/e2e_common.sh"
work=$(mktemp -d "$build/e2e-curve-levels-$name.XXXXXX")
map_dir=$(temp_dir)
[ -n "$map_dir" ] || fail "no temporary directory in the prefix"
map="$map_dir/QSMAPX.MAP"
# The settings and the tone state go back as they were.
keep "$ini" ini
keep "$map" map
trap 'restore "$ini" ini; restore "$map" map; rm -rf "$work"' EXIT
rm -f "$map"

# A new user's colour scan at 100 dpi of the chart's top, with its grey
# ramps and colour patches; no tone state yet.
{
  printf '[%s]\r\n' "$product"
  printf '%s\r\n' "I/O ADDR=25" "Mode=0" "Resolution=100" "Scaling=0" "X-Scaling=100" \
    "Y-Scaling=100" "Transparency=0" "Speed=0" "Filter=0" "Dither=0" "Unit=0" \
    "Prescan Length=1100" "Automatic=1" "Flip=0" "Invert=0" "Top=20" "Bottom=220" \
    "Left=20" "Right=800" "Width=780" "Length=200" "Model=0"
} >"$ini"

# 791 prescan; 741 the curve dialog, 913 its graph, 1 OK; 742 the levels
# dialog, 933 input shadow, 938 output highlight; 790 scan.
steps="click:791;click:741;drag:913:50,50,50,25;click:1;click:742;type:933:30;type:938:230;click:1;click:790"
log="$work/requests.log" out="$work/curve-levels.bmp"
acquire curve-levels "$log" --showui 1 --dialog "$steps" --xfer native --out "$out"

# The tables the scanner received: the payload of the last SEND.
sent=$(grep ' cdb=2A ' "$log" | tail -1 | sed 's/.* out=//' | tr -d '\r\n')
[ ${#sent} = 2048 ] || fail "the scanner received no tone table of 1024 bytes"
[ -e "$map" ] || fail "the scan button wrote no map file"
stored=$(head -c 1024 "$map" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F)
[ "$stored" = "$sent" ] || fail "the map file's colour tables differ from what the scanner received"
identity=$(for i in 0 1 2 3; do for v in $(seq 0 255); do printf '%02X' "$v"; done; done)
[ "$sent" != "$identity" ] || fail "the adjustments left the identity"
# Byte v of a table as a number.
entry() { echo $((16#${sent:$(( ($1 * 256 + $2) * 2 )):2})); }
[ "$(entry 3 77)" = "$(entry 2 77)" ] && [ "$(entry 3 200)" = "$(entry 2 200)" ] ||
  fail "table 3 is not a copy of table 2"
for t in 0 1 2; do
  [ "$(entry $t 10)" = 0 ] || fail "table $t: input 10 gives $(entry $t 10), below the input shadow of 30"
  [ "$(entry $t 128)" -gt 140 ] || fail "table $t: input 128 gives $(entry $t 128): the curve's middle did not rise"
  for v in $(seq 0 255); do
    [ "$(entry $t "$v")" -le 230 ] || fail "table $t: input $v gives $(entry $t "$v"), above the output highlight 230"
  done
done

same_as_chart curve-levels "$log" colour 100 "$out"
echo "ok: the curve and levels of $name reach the scanner, the map file and the image"
