# Pages a text file with the pager at hand.
if command -v less >/dev/null; then less -- "$1"; else more -- "$1"; read -r _ </dev/tty; fi
