#!/bin/sh
# Makes a benchmark directory of COUNT entries (default 100,000): files of several
# extensions, some needing aliases, 50 subdirectories, and 100 patterns of which 3
# match anything.
set -eu
dir=${1:?usage: makedir.sh DIR [COUNT]}
count=${2:-100000}
[ "$count" -ge 1000 ] || { echo "makedir.sh: COUNT must be 1000 or more" >&2; exit 2; }
tenth=$((count / 10))
mkdir -p "$dir"
cd "$dir"
seq -f "F%06g.TXT" 0 $((3 * tenth - 1)) | xargs touch
seq -f "P%06g.EXE" 0 $((2 * tenth - 1)) | xargs touch
seq -f "D%06g.DAT" 0 $((2 * tenth - 1)) | xargs touch
seq -f "log%06g.log" 0 $((tenth - 1)) | xargs touch
seq -f "a long document name %g.text" 0 $((tenth - 1)) | xargs -d '\n' touch
seq -f "S%06g.C" 0 $((count - 9 * tenth - 51)) | xargs touch
seq -f "SUB%03g" 0 49 | xargs mkdir -p
{
    printf '1\n7\n4\n15\n1\n14\nScan benchmark\n%%\n'
    seq -f "*.Q%02g" 0 95
    printf '*.DAT\n*.TXT\n*.EXE\n-\n'
} > korvane.ini
