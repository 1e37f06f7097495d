#!/usr/bin/env bash
# A new user's colour scan adjusted with the tone dialogs, played by the
# acquisition tool at the source's dialog: a prescan, an area dragged, then
# brightness and contrast, colour balance and hue and saturation, each
# previewed and confirmed, and the scan button. The image the application
# receives must equal, pixel for pixel, the chart through the tables the
# scanner received and the stored hue values; the map file must hold those
# tables and values; and a new process scanning without the dialog must
# receive the same image.
#
#   e2e_tone.sh BUILD_DIR NAME
#
# The simulator's model comes from QS_SIM_CONFIG (set by CTest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
name=$2
. "$here/e2e_common.sh"
work=$(mktemp -d "$build/e2e-tone-$name.XXXXXX")
map_dir=$(temp_dir)
[ -n "$map_dir" ] || fail "no temporary directory in the prefix"
map="$map_dir/QSMAPX.MAP"
# The settings and map files go back as they were.
keep "$ini" ini
keep "$map" map
trap 'restore "$ini" ini; restore "$map" map; rm -rf "$work"' EXIT
rm -f "$ini" "$map"

# hexbytes FILE OFFSET COUNT: the bytes as upper-case hex, one blank apart.
hexbytes() {
  od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//' | tr 'a-f' 'A-F'
}
identity=$(for i in $(seq 0 255); do printf '%02X ' "$i"; done)
identity=${identity% }

# 704 resolution, 791 prescan, 796 the pane; 740 brightness and contrast
# (902, 904, preview 905), 743 colour balance (955 cyan-red, 953 highlights,
# 959 yellow-blue, preview 960), 744 hue and saturation (972, 974, preview
# 996); 1 OK of each; 790 scan.
steps="type:704:150;click:791;drag:796:20,30,60,50"
steps+=";click:740;type:902:37;type:904:-12;click:905;click:1"
steps+=";click:743;type:955:30;click:953;type:959:-40;click:960;click:1"
steps+=";click:744;type:972:60;type:974:20;click:996;click:1;click:790"
log="$work/requests.log" out="$work/dialog.bmp"
acquire dialog "$log" --showui 1 --dialog "$steps" --xfer native --out "$out"
for opened in "ブライト／コントラスト" "色バランス" "色相／彩度"; do
  grep -q "dialog: caption=\"$opened\"" "$work/dialog.log" || fail "the dialog $opened did not open"
done
[ "$(value "$ini" Mode)" = 0 ] || fail "the dialog saved mode $(value "$ini" Mode), not colour"

# The record: the master entry adds hue 60 and saturation 20 to what was
# stored. Automatic tone, a new user's default, stores saturation 15 in every
# entry when it runs over the prescan; the dialog's first repaint, without a
# prescan to look at, may already have ended it.
record=$(hexbytes "$map" 3072 42)
case $record in
  "3C 00 14 00 00 00$(printf ' 00%.0s' $(seq 36))") saturation=20 ;;
  "3C 00 23 00 00 00$(printf ' 00 00 0F 00 00 00%.0s' $(seq 6))") saturation=35 ;;
  *) fail "the map file's hue record is $record" ;;
esac
same_as_chart dialog "$log" colour 150 "$out" 150 "60,$saturation,0"
sent=$(sed -n 's/^tone-sent: //p' <<<"$window")
colour=$(hexbytes "$map" 0 1024)
case " $sent " in
  *" $colour "*) ;;
  *) fail "the map file's colour tables are not those the scanner received" ;;
esac
[ "$(hexbytes "$map" 0 256)" != "$identity" ] || fail "the red table is still the identity"
[ "$(hexbytes "$map" 768 256)" = "$(hexbytes "$map" 512 256)" ] || fail "table 3 is not the blue table"
for offset in $(seq 1024 256 2816); do
  [ "$(hexbytes "$map" "$offset" 256)" = "$identity" ] || fail "the grey or black and white tables changed"
done

# The next scan, in a new process and without the dialog, takes the user's
# saved settings, tables and hue values.
log2="$work/again.log" out2="$work/again.bmp"
acquire again "$log2" --showui 0 --xfer native --out "$out2"
diff=$(compare -metric AE "$out2" "$out" null: 2>&1) || fail "the scan without the dialog differs: $diff pixels"
same_as_chart again "$log2" colour 150 "$out2" 150 "60,$saturation,0"
echo "ok: $name delivers the tone the user set, with the dialog and without it"
