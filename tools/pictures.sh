#!/usr/bin/env bash
# Remakes the pictures in docs/: korvane on a copy of the demo in a real
# xterm on a virtual X screen (docs/korvane.png), and the font sheet
# (docs/font.png). Usage: tools/pictures.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD:-$top/build}
"$top/tools/deps.sh" pictures
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target korvane fontpng >/dev/null

work=$(mktemp -d /tmp/korvane-pictures.XXXXXX)
socket=korvane-pictures-$$
xvfb= term=
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    [ -n "$term" ] && { kill "$term" 2>/dev/null; wait "$term" 2>/dev/null; }
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody holds.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

mkdir "$work/demo"
cp -R "$top/demo/." "$work/demo/"
rm -f "$work/demo/run"
printf 'set -sg escape-time 10\nset -g status off\nset -g default-terminal xterm-256color\n' \
    > "$work/tmux.conf"
xterm -geometry 80x50+0+0 -fa 'DejaVu Sans Mono' -fs 10 -b 0 -bw 0 +sb -bg black -fg grey \
    -e tmux -L "$socket" -f "$work/tmux.conf" new-session -s shot \
    "cd '$work/demo' && DOSDRIVES='c=/;d=$work/demo' LANG=C.UTF-8 '$build/korvane'" &
term=$!

# What the screen must show before the next step.
waitfor() {
    for _ in $(seq 100); do
        tmux -L "$socket" capture-pane -p -t shot 2>/dev/null | grep -q "$1" && return 0
        sleep 0.1
    done
    echo "pictures: the screen never showed $1" >&2
    exit 1
}
keys() { tmux -L "$socket" send-keys -t shot "$@"; }

# Into DOCS, two files marked, the cursor on the third.
waitfor 'FAVS.-O-'
keys Down Enter
waitfor 'NOTES.TXT'
keys Down Space Space
sleep 1
geometry=$(xwininfo -root -tree | awk '/"XTerm"/ { print $(NF - 1); exit }')
import -window root -crop "${geometry%%+*}+0+0" +repage "$top/docs/korvane.png"
keys Escape
echo "docs/korvane.png ($geometry) and docs/font.png remade"
