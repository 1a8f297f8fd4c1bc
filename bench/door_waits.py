#!/usr/bin/env python3
"""Figures of QUINTARA's waits, each beside its reference from the same run.

  door_waits.py BUILD idle SECONDS    CPU and wake-ups of doors waiting at the main
                                      menu and at the game screen, with a caller on
                                      stdio and in local mode (reference: a sleep)
  door_waits.py BUILD latency MOVES   a move on node 2 until it is on node 1's wire
  door_waits.py BUILD stalled MINUTES a caller who stops reading with MINUTES left:
                                      seconds until the door is off the node and its
                                      CPU meanwhile (goal: within 70 s for 1 minute)

Set QUINTARA_NO_INOTIFY=1 to measure the doors without file events (as on a
door directory that other machines share over NFS).
"""
import fcntl, os, random, select, shutil, signal, struct, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_rig import Door, caller, config, door_dir, door_sys, field, game_record  # noqa: E402

BUILD = sys.argv[1]
RECORD = 264


def write_locked(path, data):
    # A POSIX lock conflicts with the doors' OFD locks: the write is one sequence.
    with open(path, "r+b" if os.path.exists(path) else "w+b") as f:
        fcntl.lockf(f, fcntl.LOCK_EX)
        f.seek(0)
        f.write(data)
        f.truncate()
        f.flush()
        fcntl.lockf(f, fcntl.LOCK_UN)


def usage_of(pid):
    # schedstat: nanoseconds on a CPU (utime and stime in stat count whole ticks).
    with open(f"/proc/{pid}/schedstat") as f:
        cpu = int(f.read().split()[0]) / 1e9
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return cpu, switches


def idle(seconds):
    d = door_dir(BUILD)
    cells = [1] + [0] * 56 + [2]
    write_locked(os.path.join(d, "quintara.dat"),
                 game_record("Ann Smith", "Unknown", "Ann Smith", cells, "NONE"))
    doors = []
    try:
        for place in ("menu", "game"):
            for line in ("stdio caller", "local mode"):
                node = len(doors) + 1
                cfg = caller(d, node, "ANN SMITH") if line == "stdio caller" else config(d, node, "")
                door = Door(d, cfg)
                door.to_menu()
                if place == "game":
                    door.to_game()
                doors.append((f"{place:4} {line:12}", door))
        sleeper = subprocess.Popen(["sleep", str(seconds + 5)])
        for _, door in doors:
            door.pump(0.5)
        before = {name: usage_of(door.pid) for name, door in doors}
        ref_before = usage_of(sleeper.pid)
        start = time.monotonic()
        # Read everything the doors send, so none blocks on a full terminal.
        end = start + seconds
        fds = {door.fd: door for _, door in doors}
        while time.monotonic() < end:
            r, _, _ = select.select(list(fds), [], [], end - time.monotonic())
            for fd in r:
                fds[fd].out += os.read(fd, 65536)
        wall = time.monotonic() - start
        ref_cpu, ref_sw = [a - b for a, b in zip(usage_of(sleeper.pid), ref_before)]
        for name, door in doors:
            cpu, sw = [a - b for a, b in zip(usage_of(door.pid), before[name])]
            print(f"idle {name} over {wall:.0f} s: CPU {100 * cpu / wall:.3f} % of a core "
                  f"(sleep {100 * ref_cpu / wall:.3f} %; goal < 0.05 %), "
                  f"{sw / wall:.2f} wake-ups a second (sleep {ref_sw / wall:.2f}; goal < 2)",
                  flush=True)
        sleeper.kill()
        sleeper.wait()
    finally:
        for _, door in doors:
            door.end()
        shutil.rmtree(d, ignore_errors=True)


def latency(moves):
    d = door_dir(BUILD)
    path = os.path.join(d, "quintara.dat")
    # Ann (node 1) watches; Bob (node 2) moves 24 -> 15 from the same position each time.
    cells = [0] * 58
    cells[0], cells[23] = 1, 2
    ann = bob = None
    times = []
    try:
        write_locked(path, game_record("Ann Smith", "Bob Jones", "Ann Smith", cells, "start"))
        ann = Door(d, caller(d, 1, "ANN SMITH"))
        bob = Door(d, caller(d, 2, "BOB JONES"))
        ann.to_menu()
        bob.to_menu()
        ann.to_game()
        bob.to_game()
        for i in range(moves):
            marks = len(ann.out), len(bob.out)
            write_locked(path, game_record("Ann Smith", "Bob Jones", "Bob Jones", cells, f"reset {i}"))
            ann.wait_for(f"reset {i}", 30, marks[0])
            bob.wait_for(f"reset {i}", 30, marks[1])
            if os.environ.get("QUINTARA_NO_INOTIFY"):
                # At a random moment of node 1's 10-second cycle, not just after it.
                ann.pump(random.uniform(0, 10))
            mark = len(bob.out)
            bob.send("T24\r")
            bob.wait_for(" TO: ", 10, mark)
            mark = len(ann.out)
            t0 = time.monotonic()
            bob.send("15\r")
            while b"Bob Jones moved 24 to 15" not in ann.out[mark:]:
                ann.pump(0.001)
                bob.pump(0)
                if time.monotonic() - t0 > 30:
                    raise RuntimeError("the move never reached node 1")
            times.append(time.monotonic() - t0)
    finally:
        for door in (ann, bob):
            if door:
                door.end()
        shutil.rmtree(d, ignore_errors=True)
    times.sort()
    at = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    inotify = "without file events" if os.environ.get("QUINTARA_NO_INOTIFY") else "with file events"
    goal = "goal about 10 s at most" if os.environ.get("QUINTARA_NO_INOTIFY") else "goal < 0.5 s"
    print(f"move on node 2 to node 1's wire, {inotify}, {len(times)} moves: median {at(0.5):.3f} s, "
          f"p99 {at(0.99):.3f} s, max {times[-1]:.3f} s ({goal}; the 10-second re-read alone: "
          f"median about 5 s, up to 10)", flush=True)


def stalled(minutes):
    d = door_dir(BUILD)
    try:
        cfg = caller(d, 1, "ANN SMITH")
        drop = os.path.join(d, "node1", "DOOR.SYS")
        with open(drop, "w", newline="") as f:
            f.write(door_sys("ANN SMITH").replace("\r\n7200\r\n120\r\n",
                                                  f"\r\n{60 * minutes}\r\n{minutes}\r\n", 1))
        door = Door(d, cfg)
        door.wait_for("Version 1.0")
        # Screens typed ahead, then nothing more is read from the terminal.
        door.send(" " + "W " * 400)
        start = time.monotonic()
        cpu0, _ = usage_of(door.pid)
        cpu = cpu0
        while True:
            with open(f"/proc/{door.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state == "Z":
                break
            cpu, _ = usage_of(door.pid)
            time.sleep(0.2)
        wall = time.monotonic() - start
        os.waitpid(door.pid, 0)
        print(f"stalled reader with {minutes} min left: off the node after {wall:.1f} s "
              f"(goal < 70 s for 1 min), CPU {cpu - cpu0:.3f} s meanwhile "
              f"({100 * (cpu - cpu0) / wall:.3f} % of a core)", flush=True)
    finally:
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    what, n = sys.argv[2], sys.argv[3]
    if what == "idle":
        idle(float(n))
    elif what == "latency":
        latency(int(n))
    elif what == "stalled":
        stalled(int(n))
    else:
        sys.exit(__doc__)
