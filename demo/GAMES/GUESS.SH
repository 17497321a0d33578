n=$(( $(date +%s) % 10 )); echo "I thought of $n."
