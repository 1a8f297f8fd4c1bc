#!/usr/bin/env bash
# Every figure of the doors' waits and shared files, each beside its reference
# from the same run (about 8 minutes with the defaults):
#   - idle CPU and wake-ups at the main menu and the game screen (bench/idle_cpu.sh);
#   - a move on node 2 until it is on node 1's wire, with file events (50 moves)
#     and with QUINTARA_NO_INOTIFY=1 (10 moves), as on a directory shared over NFS;
#   - 8 processes updating one record for 20 s at gaps of 0, 10 and 100 ms;
#   - the statistics pass over 100 to 100,000 records;
#   - a caller's echo and screens unwatched, watched, and with a stalled watcher.
# Usage: bench/waits.sh [BUILD_DIR] [IDLE_SECONDS] [LOCK_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
idle="${2:-60}"
lock="${3:-20}"
for program in lobby/quintara bench/lock_fairness bench/statistics_pass; do
  if [ ! -x "$build/$program" ]; then
    echo "no $build/$program: build first (cmake --build $build)" >&2
    exit 1
  fi
done
work="$(mktemp -d "${TMPDIR:-/tmp}/quintara-waits.XXXXXX")"
trap 'rm -rf "$work"' EXIT

bench/idle_cpu.sh "$build" "$idle"
python3 bench/door_waits.py "$build" latency 50
QUINTARA_NO_INOTIFY=1 python3 bench/door_waits.py "$build" latency 10
for gap in 0 10 100; do
  mkdir -p "$work/lock$gap"
  "$build/bench/lock_fairness" "$work/lock$gap" "$lock" "$gap"
done
mkdir -p "$work/stats"
"$build/bench/statistics_pass" "$work/stats"
python3 bench/watch_stall.py "$build" 40
