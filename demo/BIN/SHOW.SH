# Shows a text file, then waits, so it can be read before the grid returns.
cat -- "$1"
printf '\n-- Enter: back to the grid --'
read -r _ </dev/tty
