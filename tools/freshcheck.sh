#!/usr/bin/env bash
# Tries the README's commands as a new user would, on a fresh Debian root
# (mmdebstrap --variant=minbase): demo/run, started and left with Escape,
# then tests/run, then the package from tools/package.sh installed into a
# second fresh root and started there. Needs root, mmdebstrap and Debian's
# mirror. Usage: tools/freshcheck.sh [suite]   (default bookworm)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:-bookworm}
work=$(mktemp -d /tmp/korvane-fresh.XXXXXX)
roots=()

release() {
    for r in "${roots[@]}"; do
        umount "$r/dev/pts" "$r/dev" "$r/proc" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap release EXIT

mmdebstrap --quiet --variant=minbase "$suite" "$work/base.tar"

# A fresh root from the base, with the committed tree in /src.
freshroot() {
    local r=$work/$1
    mkdir "$r"
    tar -C "$r" -xf "$work/base.tar"
    cp /etc/resolv.conf "$r/etc/resolv.conf"
    mkdir "$r/src"
    git -C "$top" archive HEAD | tar -C "$r/src" -x
    mount -t proc proc "$r/proc"
    mount --bind /dev "$r/dev"
    mount --bind /dev/pts "$r/dev/pts"
    roots+=("$r")
}

# Runs a command line in a root on a terminal of 80 by 50 (script's pty);
# once the root's own copy of the program named is up, types keys.
interactive() {
    local r=$1 program=$2 keys=$3 line=$4
    ( p=
      for _ in $(seq 1800); do
          for q in $(pgrep -x "$program" || true); do
              [ "$(readlink "/proc/$q/root")" = "$r" ] && p=$q
          done
          [ -n "$p" ] && break
          sleep 0.5
      done
      sleep 2
      printf "$keys"
      sleep 2 ) |
    chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=xterm LANG=C.UTF-8 \
        script -qec "stty rows 50 cols 80; $line" /dev/null >"$r/typescript"
    grep -a "status" "$r/typescript" | tr -d '\r' | sed 's/.*\(status [0-9]*\)/\1/'
}

# In a root in the shell's plain form, the status of a command line.
inroot() {
    chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 bash -c "$2"
}

freshroot user
echo "demo/run: $(interactive "$work/user" korvane '\033' \
    'cd /src && demo/run; echo "status $?"')"
inroot "$work/user" 'cd /src && tests/run >/tmp/tests.log 2>&1; s=$?
  echo "tests/run: status $s"; [ $s -eq 0 ] || tail -n 40 /tmp/tests.log'
inroot "$work/user" 'cd /src && tools/package.sh' | tail -1

freshroot package
cp "$work"/user/src/build-deb/korvane_*.deb "$work/package/tmp/"
inroot "$work/package" 'dpkg -i /tmp/korvane_*.deb >/dev/null 2>&1
  echo "dpkg -i: status $? (dependencies the fresh root lacks leave it unconfigured)"
  apt-get update -qq && apt-get install -f -y -qq >/dev/null 2>&1
  echo "apt-get -f install: status $?"
  korvane --version && tilmorsk --version
  mkdir -p ~/.config/korvane && cp /usr/share/doc/korvane/examples/korvane.ini ~/.config/korvane/'
echo "installed korvane: $(interactive "$work/package" korvane '\033' \
    'cd /root && korvane; echo "status $?"')"
