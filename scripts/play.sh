#!/usr/bin/env bash
# Builds the programs (no tests, no benchmarks: the first screen comes in a minute
# or two) into build-play/ and starts the door on the demo BBS as node NODE
# (default 1, local mode at this terminal). Run "scripts/play.sh 2" in a second
# terminal to join the same demo BBS as node 2 with another caller. P at the main
# menu plays Zeldrik, the computer opponent (pcquin, installed beside quintara in
# demo/door).
set -euo pipefail
cd "$(dirname "$0")/.."
node="${1:-1}"
scripts/deps.sh door
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINTARA_TESTS=OFF \
  -DQUINTARA_BENCH=OFF >/dev/null
cmake --build build-play
QUINTARA_BUILD=build-play scripts/demo_bbs.sh "$node" >/dev/null
cd demo/door
exec ./quintara "node$node.cfg"
