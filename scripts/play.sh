#!/usr/bin/env bash
# Builds the door and starts it on the demo BBS as node NODE (default 1, local mode
# at this terminal). Run "scripts/play.sh 2" in a second terminal to join the same
# demo BBS as node 2 with another caller. P at the main menu plays Zeldrik, the
# computer opponent (pcquin, installed beside quintara in demo/door).
set -euo pipefail
cd "$(dirname "$0")/.."
node="${1:-1}"
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
scripts/demo_bbs.sh "$node" >/dev/null
cd demo/door
exec ./quintara "node$node.cfg"
