# Shared by the end-to-end scripts that check images against the chart:
# sourced after `build` and `name` are set. Gives fail, the settings file's
# path, this source's section name in it, a reader of its keys, the
# simulated model's facts (from QS_SIM_CONFIG, set by CTest), one run of the
# acquisition tool and the comparison with the chart (these two also need
# `here` and `work`).

fail() {
  echo "FAIL: $*"
  exit 1
}

prefix="$build/wineprefix/drive_c"
ini="$prefix/windows/QSXXXX.INI"
config=${QS_SIM_CONFIG:-model=QS71B0}
case ";$config;" in
  *";model=QS52D0;"*) optical=400 maxres=1600 bed_width=850 bed_length=1400 ;;
  *) optical=600 maxres=2400 bed_width=826 bed_length=1167 ;;
esac
case $name in
  DXHR_32) product="Qor DX-KL510/HR" ;;
  DXHR321) product="Qor DX-KL510/HR E" ;;
  DXSR_32) product="Qor DX-KL510/SR" ;;
  DXSR321) product="Qor DX-KL510/SR E" ;;
  *) fail "unknown source $name" ;;
esac

# value FILE KEY: the key's value in this source's section of a settings file.
value() {
  tr -d '\r' <"$1" | awk -v section="[$product]" -v key="$2" -F= '
    /^\[/ { inside = ($0 == section) }
    inside && $1 == key { print substr($0, length(key) + 2) }'
}

# acquire TAG LOG [tool options...]: the tool against this source, the
# simulator logging its requests to LOG; prints the report lines, tagged,
# and fails the script when the tool fails. Its whole output: $work/TAG.log.
acquire() {
  local tag=$1 log=$2 rc=0
  shift 2
  QS_SIM_CONFIG="$config;log=$log" "$here/../acquire.sh" -B "$build" "$name" --timeout 60 --auto-answer \
    "$@" >"$work/$tag.log" 2>&1 || rc=$?
  grep -E '^(dialog: [a-z]+:|negotiated|imageinfo|transfer|bmp|error|note|result):' "$work/$tag.log" |
    sed "s/^/[$tag] /"
  [ "$rc" = 0 ] || { cat "$work/$tag.log"; fail "$tag: exit $rc"; }
}

# near A B TOLERANCE: A lies within TOLERANCE of B.
near() {
  [ $(($1 - $2)) -ge -$3 ] && [ $(($1 - $2)) -le $3 ]
}

# same_as_chart TAG LOG MODE DPI IMAGE [YDPI [H,S,L]]: IMAGE must equal,
# pixel for pixel, the chart rendered for the last window in the simulator's
# LOG at DPI across and YDPI down (DPI both ways without it), through the tone
# tables the scanner received and, for colour, the hue, saturation and
# lightness given. Leaves that window's description and the tables sent
# (line "tone-sent:") in $window.
same_as_chart() {
  local tag=$1 log=$2 mode=$3 dpi=$4 image=$5 ydpi=${6:-$4} ref="$work/$1-ref.bmp" diff
  window=$("$build/wine-run.sh" "$build/chart_reference.exe" "$log" "$mode" "$dpi" "$ydpi" \
    "$optical" "$maxres" "$ref" ${7:+"$7"} | tr -d '\r') || fail "$tag: no reference: $window"
  grep -v '^tone-sent:' <<<"$window" | sed "s/^/[$tag] /"
  diff=$(compare -metric AE "$image" "$ref" null: 2>&1) || fail "$tag: $diff pixels differ from the chart"
}

# The files the runs overwrite go back as they were.
keep() {
  if [ -e "$1" ]; then cp -p "$1" "$work/kept-$2"; fi
}
restore() {
  if [ -e "$work/kept-$2" ]; then cp -p "$work/kept-$2" "$1"; else rm -f "$1"; fi
}

# The map file lives in the temporary directory of the prefix's user.
temp_dir() {
  local d
  for d in "$prefix"/users/*/Temp; do
    case $d in */Public/*) continue ;; esac
    [ -d "$d" ] && { echo "$d"; return; }
  done
}

# seed MODE MAP [HUE]: the user's settings, in the form the profile
# functions write, with a mode other than the one negotiated and own tables
# on; and a tone curve per channel as the user's tone state, with no hue or
# saturation unless HUE is given (then hue, saturation and lightness of the
# master entry are 20, -15 and 5). The copies stay in $work/seeded.*.
seed() {
  local mode=$1 map=$2 hue=${3:-}
  {
    printf '[%s]\r\n' "$product"
    printf '%s\r\n' "I/O ADDR=25" "Mode=$mode" "Resolution=300" "Scaling=0" "X-Scaling=100" \
      "Y-Scaling=100" "Transparency=0" "Speed=1" "Filter=0" "Dither=3" "Unit=1" \
      "Prescan Length=1000" "Automatic=1" "Flip=0" "Invert=0" "Top=50" "Bottom=350" \
      "Left=150" "Right=350" "Width=200" "Length=300" "Model=0"
  } >"$ini"
  perl -e 'for $i (0 .. 3071) { $v = $i % 256; $c = int($i / 256) % 4;
             print chr(40 + int($v * 3 / 4) + 6 * $c) }
           print "\0" x 42' >"$map"
  if [ -n "$hue" ]; then
    # Negative values are stored with a bias of 16384.
    perl -e 'print pack("v3", 20, 16384 - 15, 5), "\0" x 36' |
      dd of="$map" bs=1 seek=3072 conv=notrunc status=none
  fi
  cp "$ini" "$work/seeded.ini"
  cp "$map" "$work/seeded.map"
}
