echo "an old game"
