# Runs a script, then waits, so its output can be read.
sh -- "$1"
printf '\n-- Enter: back to the grid --'
read -r _ </dev/tty
