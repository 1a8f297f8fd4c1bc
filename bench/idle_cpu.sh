#!/usr/bin/env bash
# CPU used by QUINTARA while it waits at a prompt: the door runs in local mode on a
# pseudo terminal for SECONDS seconds (default 60) and the user and system time it
# spent meanwhile is printed as a share of one core. Goal: under 0.5 %.
# Usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-60}"
door_bin="$build/lobby/quintara"
if [ ! -x "$door_bin" ]; then
  echo "no $door_bin: build the door first (cmake --build $build)" >&2
  exit 1
fi

demo="$(mktemp -d "${TMPDIR:-/tmp}/quintara-idle.XXXXXX")"
trap 'rm -rf "$demo"' EXIT
cp "$door_bin" "$demo/quintara"
board="$(find "$build" -name board1.dat -print -quit)"
[ -n "$board" ] && cp "$board" "$demo/"
[ -f screens/quintara.ins ] && cp screens/quintara.ins "$demo/"
# Item 2 empty: local mode.
printf '%s\r\n' 1 "" unused unused unused \
  "$demo/qwins.ans" "$demo/qwins.asc" "$demo/qfame.ans" "$demo/qfame.asc" \
  10 7 20 >"$demo/idle.cfg"

python3 - "$demo" "$seconds" <<'PY'
import os, pty, select, sys, time, fcntl, termios, struct, signal

demo, seconds = sys.argv[1], float(sys.argv[2])
pid, fd = pty.fork()
if pid == 0:
    os.chdir(demo)
    os.environ["TERM"] = "xterm"
    os.execv(os.path.join(demo, "quintara"), ["quintara", "idle.cfg"])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def drain(until):
    # Reads whatever the door paints so that it never blocks on a full terminal.
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return True
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                if not os.read(fd, 65536):
                    return False
            except OSError:
                return False

def cpu_ticks():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime

hz = os.sysconf("SC_CLK_TCK")
alive = drain(time.monotonic() + 3)  # start-up and the first screen
if not alive:
    print("the door ended before it reached a prompt", file=sys.stderr)
    sys.exit(1)
start_cpu, start = cpu_ticks(), time.monotonic()
alive = drain(start + seconds)
if not alive:
    print("the door ended during the measurement", file=sys.stderr)
    sys.exit(1)
used = (cpu_ticks() - start_cpu) / hz
wall = time.monotonic() - start
print(f"idle CPU: {used:.3f} s in {wall:.1f} s = {100.0 * used / wall:.3f} % of one core", flush=True)
os.kill(pid, signal.SIGTERM)
deadline = time.monotonic() + 3
while time.monotonic() < deadline:
    drain(time.monotonic() + 0.1)
    if os.waitpid(pid, os.WNOHANG)[0] == pid:
        break
else:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
PY
