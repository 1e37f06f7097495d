#!/usr/bin/env bash
# Long fuzzing run: N triplets against each of the four built sources, in
# runs of a few thousand triplets with consecutive seeds, each run a fresh
# process. A run that ends in a crash, a hang or a corrupt heap is counted
# and the next seed carries on. Prints one line per source at the end.
#   bash tests/fuzz/long_run.sh [N [FIRST_SEED]]      (default 250000, 1000)
# Every finding is in build/fuzz-<NAME>.log with the seed and step to replay.
# FUZZ_SKIP_BUILD=1 uses the tree as built; FUZZ_RUN_TRIPLETS sets the run size.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${DS_BUILD_DIR:-$root/build}
total=${1:-250000}
seed=${2:-1000}
per_run=${FUZZ_RUN_TRIPLETS:-5000}
[ -n "${FUZZ_SKIP_BUILD:-}" ] || bash "$root/scripts/build.sh" >/dev/null
. "$root/scripts/session.sh" "$build"
started=$(date +%s)
results=()
for name in DXHR_32 DXSR_32 DXSR321 DXHR321; do
  case $name in *321) overrides="twain_32,wnaspi32=n" ;; *) overrides="wnaspi32=n" ;; esac
  dir="$build/tests/$name"
  log="$build/fuzz-$name.log"
  : > "$log"
  lost=0 done_triplets=0 crashes=0 heap=0 hangs=0 leaks=0 stale=0 rescans=0 boxes=0 runs=0 s=$seed
  t0=$(date +%s)
  while [ "$done_triplets" -lt "$total" ]; do
    left=$((total - done_triplets)); n=$((left < per_run ? left : per_run))
    out=$(cd "$dir" && DS_UNDER_TEST="Z:$build/$name.ds" WINEDLLOVERRIDES="$overrides" \
      QS_SIM_CONFIG=adapters=0 timeout 3600 "$build/wine-run.sh" "$dir/ds_fuzz_$name.exe" \
      --seed "$s" --triplets "$n" --keep-going 2>&1)
    echo "$out" >> "$log"
    line=$(echo "$out" | grep '^SUMMARY' | tail -1)
    got=$(echo "$line" | sed -n 's/.* triplets=\([0-9]*\).*/\1/p')
    # A run that printed no summary (its display went away, say) is counted
    # as lost, with none of its triplets; its findings still count.
    if [ -z "$got" ]; then lost=$((lost + 1)); got=0; [ "$lost" -gt 5 ] && break; fi
    done_triplets=$((done_triplets + got))
    count() { echo "$out" | grep -cE "$1"; }
    leaks=$((leaks + $(count '^FINDING leak')))
    stale=$((stale + $(count '^FINDING (stale|refused|short)')))
    rescans=$((rescans + $(count '^FINDING rescan')))
    boxes=$((boxes + $(count '^FINDING box')))
    crashes=$((crashes + $(count '^FAULT crash')))
    heap=$((heap + $(count '^FAULT heap')))
    hangs=$((hangs + $(count '^FAULT hang')))
    runs=$((runs + 1)); s=$((s + 1))
  done
  t1=$(date +%s)
  results+=("$name: triplets $done_triplets in $runs runs (seeds $seed..$((s - 1))), $((t1 - t0)) s; crashes $crashes, heap faults $heap, hangs $hangs, leaks $leaks, stale state $stale, failed rescans $rescans, boxes for unknown triplets $boxes; runs lost without a summary $lost")
done
echo
printf '%s\n' "${results[@]}"
echo "total $(( $(date +%s) - started )) s; logs in $build/fuzz-*.log"
