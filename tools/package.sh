#!/usr/bin/env bash
# Builds the Debian package of both programs, installed under /usr, into
# build-deb/; prints the package's name. Usage: tools/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh package
# -O2, as Debian builds its packages; the debugging sections are stripped
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKORVANE_TESTS=OFF >/dev/null
cmake --build build-deb -j"$(nproc)" --target korvane tilmorsk >/dev/null
(cd build-deb && cpack -G DEB >/dev/null)
ls "$PWD"/build-deb/korvane_*.deb
