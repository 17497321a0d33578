#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing (as root, or through sudo). Usage: tools/deps.sh [build|test|package|pictures|ci]
set -euo pipefail
build=(g++ cmake ninja-build make pkg-config libncurses-dev ncurses-term)
package=("${build[@]}" dpkg-dev file)
pictures=("${build[@]}" tmux xvfb xterm x11-utils imagemagick fonts-dejavu-core)
test=("${build[@]}" libgtest-dev libgmock-dev tmux python3 procps groff-base dosbox)
ci=("${test[@]}" dpkg-dev file clang libclang-rt-14-dev libbenchmark-dev nnn hyperfine)
case "${1:-build}" in
  build) want=("${build[@]}") ;;
  package) want=("${package[@]}") ;;
  pictures) want=("${pictures[@]}") ;;
  test) want=("${test[@]}") ;;
  ci) want=("${ci[@]}") ;;
  *) echo "usage: $0 [build|test|package|pictures|ci]" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
