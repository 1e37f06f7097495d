#!/usr/bin/env bash
# Builds the transfer benchmark and runs it: `bash bench/run.sh [--runs N]`.
# With --trace it runs every page once more under a wineserver of its own
# that writes its request trace, and adds the server requests of each page.
# BUILD_DIR defaults to build/ (DS_BUILD_DIR chooses another).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DS_BUILD_DIR:-$root/build}
runs=3
trace=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    *) echo "usage: bench/run.sh [--runs N] [--trace]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/setup.sh" "$build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$build" --target transfer_bench
. "$root/scripts/session.sh" "$build"
export WINEDLLOVERRIDES=wnaspi32=n DS_RUN_TIMEOUT=1800
"$build/wine-run.sh" "$build/bench/transfer_bench.exe" --runs "$runs"
[ "$trace" = 1 ] || exit 0

# The trace: the session's server makes way for one that writes every
# request to a file; each child marks its page there.
log=$(mktemp /tmp/transfer-bench-trace.XXXXXX)
wineserver -k 2>/dev/null || true
wineserver -f -p -d1 2>"$log" &
server=$!
echo
echo "server requests per page (one traced run each; trace in $log):"
"$build/wine-run.sh" "$build/bench/transfer_bench.exe" --runs 1 --trace "Z:$log"
wineserver -k 2>/dev/null || true
wait "$server" 2>/dev/null || true
rm -f "$log"
