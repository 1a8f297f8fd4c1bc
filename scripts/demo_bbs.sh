#!/usr/bin/env bash
# Lays out a demo BBS in demo/: the door installed in demo/door and a configuration
# file for node NODE (default 1). Node 1 plays in local mode as the sysop; any
# other node gets a drop file in demo/node<N>/ that names port 0 (a local log-on)
# and its own caller, so two terminals can play one game against each other.
# Usage: scripts/demo_bbs.sh [NODE]   (needs a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
node="${1:-1}"
if ! [[ "$node" =~ ^[0-9]{1,3}$ ]]; then
  echo "usage: $0 [NODE]   (NODE a number of 1 to 3 digits)" >&2
  exit 2
fi
root="$PWD/demo"
door="$root/door"
mkdir -p "$door"
cmake --install build --prefix "$door" >/dev/null

dropfile=""
if [ "$node" != 1 ]; then
  mkdir -p "$root/node$node"
  dropfile="$root/node$node/DORINFO$node.DEF"
  # DORINFO*.DEF: BBS name, sysop first and last name, port (COM0 = local), speed,
  # (unused), caller first and last name, (unused), graphics 1 = ANSI, security,
  # minutes left.
  printf '%s\r\n' "QUINTARA DEMO BBS" "Demo" "Sysop" "COM0" "38400 BAUD,N,8,1" "0" \
    "Guest" "Player$node" "" "1" "100" "60" >"$dropfile"
fi

printf '%s\r\n' "$node" "$dropfile" unused unused unused \
  "$door/qwins.ans" "$door/qwins.asc" "$door/qfame.ans" "$door/qfame.asc" \
  10 7 20 >"$door/node$node.cfg"
echo "$door/node$node.cfg"
