#!/usr/bin/env bash
# Builds the fuzz targets with clang under ASan and UBSan and runs each for
# a fixed time in seconds (default 60); any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=$PWD/build-fuzz

cmake -S . -B "$build" -G Ninja -DKORVANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=()
for src in tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Seeds: the demo's own files, and for command building a choice byte, a
# path-length byte, a configuration, the separator byte FFh and a list.
seed() {
    mkdir -p "$build/corpus/$1"
    cat "${@:3}" > "$build/corpus/$1/$2"
}
seed config_fuzz korvane demo/korvane.ini
seed config_fuzz tilmorsk demo/tilmorsk.ini
seed list_fuzz favs demo/FAVS.-O-
printf '\001\120' > "$build/header"
printf '\377' > "$build/separator"
seed run_fuzz demo "$build/header" demo/korvane.ini "$build/separator" demo/FAVS.-O-
# For shell lines: span offset 12, length 8, a roomy buffer, then the line.
printf '\014\010\000echo "${x:-c:\\X.TXT}" `type c:\\Y` $((1))' > "$build/shellline"
seed shell_fuzz quoted "$build/shellline"

mkdir -p "$build/findings"
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    echo "fuzzing $t for $seconds s"
    # The targets change their working directory: every path is absolute.
    "$build/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" 2>"$build/$t.log" ||
        { tail -n 40 "$build/$t.log"; echo "$t: finding, input in $build/findings/"; exit 1; }
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$t.log" || true
done
