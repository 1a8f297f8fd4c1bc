#!/usr/bin/env bash
# CPU used while a caller sits still: QUINTARA at its main menu, then (after P)
# PCQUIN at Zeldrik's greeting and at its command prompt. The programs run in
# local mode on a pseudo terminal, SECONDS seconds (default 20) in each place, and
# the user and system time spent meanwhile is printed as a share of one core.
# Usage: bench/idle_cpu_pcquin.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-20}"
for bin in lobby/quintara opponent/pcquin; do
  if [ ! -x "$build/$bin" ]; then
    echo "no $build/$bin: build the doors first (cmake --build $build)" >&2
    exit 1
  fi
done

demo="$(mktemp -d "${TMPDIR:-/tmp}/quintara-idle.XXXXXX")"
trap 'rm -rf "$demo"' EXIT
cp "$build/lobby/quintara" "$build/opponent/pcquin" "$demo/"
board="$(find "$build" -name board1.dat -print -quit)"
[ -n "$board" ] && cp "$board" "$demo/"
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
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                if not os.read(fd, 65536):
                    sys.exit("the door ended before the measurement was done")
            except OSError:
                sys.exit("the door ended before the measurement was done")

def cpu_ticks():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime

hz = os.sysconf("SC_CLK_TCK")

def measure(where, keys, settle):
    # The same process throughout: pcquin takes QUINTARA's place by exec.
    if keys:
        os.write(fd, keys)
    drain(time.monotonic() + settle)
    start_cpu, start = cpu_ticks(), time.monotonic()
    drain(start + seconds)
    used = (cpu_ticks() - start_cpu) / hz
    wall = time.monotonic() - start
    print(f"{where:<28} {used:.3f} s in {wall:.1f} s = {100.0 * used / wall:.3f} % of one core",
          flush=True)

drain(time.monotonic() + 3)                      # the title screen
measure("QUINTARA, main menu:", b" ", 2)
measure("PCQUIN, greeting:", b"p", 3)
measure("PCQUIN, command prompt:", b"y", 5)     # Zeldrik's first move comes first
os.kill(pid, signal.SIGTERM)
deadline = time.monotonic() + 3
while time.monotonic() < deadline:
    if os.waitpid(pid, os.WNOHANG)[0] == pid:
        break
    time.sleep(0.1)
else:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
PY
