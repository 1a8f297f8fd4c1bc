#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
#   scripts/deps.sh        the programs, the tests and the benchmarks (scripts/test.sh)
#   scripts/deps.sh door   the programs alone (scripts/play.sh, a sysop's install)
set -euo pipefail
# The programs: compiler and build tools, ncurses for the local console, giflib
# and libsixel for ORBINET's picture, and the console font its wording is drawn in.
door=(build-essential cmake ninja-build pkg-config libncurses-dev libgif-dev libsixel-dev console-setup-linux)
# The tests, benchmarks and fuzzers on top (libvterm: a caller's xterm-like terminal;
# systemd-socket-activate and an rlogin client: the league hub's callers).
tests=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev python3
       python3-pyte faketime inetutils-telnet giflib-tools libvterm-dev systemd
       rsh-redone-client)
packages=("${door[@]}")
case "${1:-all}" in
  door) ;;
  all) packages+=("${tests[@]}") ;;
  *) echo "usage: $0 [door]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
