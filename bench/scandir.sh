#!/bin/sh
# Times the scan of a 100,000-file directory beside `ls -f` of it and prints the
# ratio. BUILD: build directory (default build/); DIR: made when missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
dir=${DIR:-/tmp/korvane-scanbench}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target scandir_bench >/dev/null
[ -f "$dir/korvane.ini" ] || "$root/bench/makedir.sh" "$dir"
"$build/scandir_bench" "$dir" "${REPS:-5}"
