#!/bin/sh
# Times the scan of a 100,000-file directory inside the process beside whole runs
# of `ls -f` of it and prints the ratio. BUILD: build directory (default build/);
# DIR: on tmpfs, made when missing (bench/scan.py times whole processes).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
dir=${DIR:-/dev/shm/korvane-bench/files100000}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target scandir_bench >/dev/null
[ -f "$dir/korvane.ini" ] || "$root/bench/makedir.sh" "$dir" 100000
"$build/scandir_bench" "$dir" "${REPS:-5}"
