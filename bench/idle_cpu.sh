#!/usr/bin/env bash
# CPU and wake-ups of QUINTARA while it waits: four doors at once (the main menu
# and the game screen, each with a caller on stdio and in local mode on a pseudo
# terminal) for SECONDS seconds (default 60), beside a `sleep` measured in the
# same run. Goals: under 0.05 % of a core and under 2 wake-ups a second.
# Wake-ups are the context switches counted in /proc/PID/status.
# Usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-60}"
if [ ! -x "$build/lobby/quintara" ]; then
  echo "no $build/lobby/quintara: build the door first (cmake --build $build)" >&2
  exit 1
fi
exec python3 bench/door_waits.py "$build" idle "$seconds"
