#!/usr/bin/env bash
# Lays out a demo BBS in demo/: the door installed in demo/door and a configuration
# file for node NODE (default 1). Node 1 plays in local mode as the sysop, so its
# caller is the door's local-mode one: "Unknown" of "Nowhere" with 20 minutes. Any
# other node gets a DOOR.SYS in demo/node<N>/ for "Guest Player<N>" of "Demo Town"
# with 60 minutes, on port COM0: (a local log-on at this terminal), so two
# terminals can play one game against each other.
# Usage: scripts/demo_bbs.sh [NODE]   (installs from $QUINTARA_BUILD, default build/)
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
cmake --install "${QUINTARA_BUILD:-build}" --prefix "$door" >/dev/null

dropfile=""
if [ "$node" != 1 ]; then
  mkdir -p "$root/node$node"
  dropfile="$root/node$node/DOOR.SYS"
  # DOOR.SYS: port (COM0: = local), speed, data bits, node, four flags, the
  # caller's name and town (lines 10 and 11), phones, password, security, calls,
  # last call, seconds and minutes left (18, 19), graphics GR = ANSI.
  printf '%s\r\n' "COM0:" "38400" "8" "$node" "38400" "Y" "Y" "Y" "Y" \
    "Guest Player$node" "Demo Town" "555-0100" "555-0100" "demo" "100" "1" \
    "12-31-2026" "3600" "60" "GR" >"$dropfile"
fi

printf '%s\r\n' "$node" "$dropfile" unused unused unused \
  "$door/qwins.ans" "$door/qwins.asc" "$door/qfame.ans" "$door/qfame.asc" \
  10 7 20 >"$door/node$node.cfg"
echo "$door/node$node.cfg"
