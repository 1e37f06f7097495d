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

# The temporary directory of the prefix's user, where the map file lives.
temp_dir() {
  local d
  for d in "$prefix"/users/*/Temp; do
    case $d in */Public/*) continue ;; esac
    [ -d "$d" ] && { echo "$d"; return; }
  done
}

# same_as_chart TAG LOG MODE DPI IMAGE [H,S,L]: IMAGE must equal, pixel for
# pixel, the chart rendered for the last window in the simulator's LOG at DPI
# in both directions, through the tone tables the scanner received and, for
# colour, the hue, saturation and lightness given. Leaves that window's
# description and the tables sent in $window.
same_as_chart() {
  local tag=$1 log=$2 mode=$3 dpi=$4 image=$5 ref="$work/$1-ref.bmp" diff
  window=$("$build/wine-run.sh" "$build/chart_reference.exe" "$log" "$mode" "$dpi" "$dpi" \
    "$optical" "$maxres" "$ref" ${6:+"$6"} | tr -d '\r') || fail "$tag: no reference: $window"
  grep -v '^tone-sent:' <<<"$window" | sed "s/^/[$tag] /"
  diff=$(compare -metric AE "$image" "$ref" null: 2>&1) || fail "$tag: $diff pixels differ from the chart"
}
