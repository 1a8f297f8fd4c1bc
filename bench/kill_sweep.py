#!/usr/bin/env python3
"""A door killed outright at every system call of a winning move, then the next
holder of the game file's lock (QNTMAINT, or the next door start) run: counts the
kill points and those that lost or doubled anything.

  kill_sweep.py BUILD [win|fame] [maint|door] [FIRST [LAST]]

Ann's clone takes Bob's last piece. "win": her first win of the period, written to
quintara.sco and the current-wins bulletins; "fame": her second, which reaches the
threshold of 2, so quintara.sco and the current-wins bulletins go and hofsco.dat
and the hall-of-fame bulletins are written. strace (Debian's strace) is attached at
the game screen and kills the door at the entry of the n-th file or line call after
the move's keys: n runs from FIRST (1) to LAST (as many as the move makes). After
each kill and the next holder, the files must be those before the move or those
after it, the win counted once.
"""
import os, shutil, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_rig import Door, caller, door_dir, field, game_record  # noqa: E402

CALLS = ("openat,read,write,writev,pwrite64,ftruncate,fsync,fdatasync,fcntl,close,"
         "rename,renameat,renameat2,unlink,unlinkat,linkat,flock")
START = game_record("Ann Smith", "Bob Jones", "Ann Smith",
                    [1] + [0] + [2] + [0] * 55, "Bob Jones moved 4 to 3")
ANN_ONE_WIN = field("Ann Smith", 20) + b"\x01\x00"


def prepare(build):
    d = door_dir(build)
    shutil.copy(os.path.join(build, "maint", "qntmaint"), d)
    name = caller(d, 1, "ANN SMITH")
    with open(os.path.join(d, name), "rb") as f:
        items = f.read().split(b"\r\n")
    items[11] = b"2"  # a second win puts the leader into the hall of fame
    with open(os.path.join(d, name), "wb") as f:
        f.write(b"\r\n".join(items))
    return d, name


def reset(d, fame):
    keep = {"quintara", "qntmaint", "board1.dat", "node1.cfg"}
    for entry in os.listdir(d):
        path = os.path.join(d, entry)
        if entry not in keep and os.path.isfile(path):
            os.remove(path)
    with open(os.path.join(d, "quintara.dat"), "wb") as f:
        f.write(START)
    if fame:
        with open(os.path.join(d, "quintara.sco"), "wb") as f:
            f.write(ANN_ONE_WIN)


def attach(pid, when, log):
    # strace counts each call on its own: the n-th of one call is one kill point.
    inject = f"inject={when[0]}:signal=KILL:when={when[1]}" if when else None
    args = ["strace", "-qq", "-f", "-p", str(pid), "-e", f"trace={CALLS}", "-o", log]
    if inject:
        args[1:1] = ["-e", inject]
    tracer = subprocess.Popen(args, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/status") as f:
            if any(l.startswith("TracerPid:") and l.split()[1] != "0" for l in f):
                return tracer
        time.sleep(0.005)
    raise RuntimeError("strace did not attach")


def play_move(d, config, when, log):
    door = Door(d, config)
    door.to_menu()
    door.to_game(1)
    tracer = attach(door.pid, when, log)
    mark = len(door.out)
    door.send("T1\r2\r")
    killed = False
    try:
        door.wait_for("PRESS ENTER", timeout=10, start=mark)
        door.pump(0.3)
    except RuntimeError:
        killed = True
    tracer.terminate()
    tracer.wait()
    if killed and os.waitpid(door.pid, os.WNOHANG)[0] == 0:
        door.end()
        raise RuntimeError("the door neither finished the move nor ended")
    if not killed:
        door.end()
    return killed


def next_holder(d, config, how):
    if how == "maint":
        subprocess.run([os.path.join(d, "qntmaint"), "30", "3"], check=True, timeout=20)
        return
    door = Door(d, config)
    door.to_menu()
    door.end()


def verdict(d, fame):
    """None when the files are those before the move or after it; else what is wrong."""

    def read(name):
        path = os.path.join(d, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    games, scores, hall = read("quintara.dat"), read("quintara.sco"), read("hofsco.dat")
    if games == START:
        if scores != (ANN_ONE_WIN if fame else None) or hall is not None:
            return f"the game before the move with quintara.sco {scores!r}, hofsco.dat {hall!r}"
        return None
    if games is None or len(games) != len(START):
        return f"quintara.dat of {len(games or b'')} bytes"
    if b"GAME OVER. WINNER IS Ann Smith" not in games:
        return "a game neither before nor after the move"
    bulletins = {b: read(b) for b in ("w.ans", "w.asc", "f.ans", "f.asc", "1.ans", "2.ans")}
    if fame:
        if scores is not None or hall is None or hall.count(b"Ann Smith") != 1:
            return f"after the move quintara.sco {scores!r}, hofsco.dat {hall!r}"
        gone, named = ("w.ans", "w.asc", "1.ans"), ("f.ans", "f.asc", "2.ans")
    else:
        if scores != ANN_ONE_WIN or hall is not None:
            return f"after the move quintara.sco {scores!r}, hofsco.dat {hall!r}"
        gone, named = ("f.ans", "f.asc", "2.ans"), ("w.ans", "w.asc", "1.ans")
    for b in gone:
        if bulletins[b] is not None:
            return f"{b} is there"
    for b in named:
        if bulletins[b] is None or b"Ann Smith" not in bulletins[b]:
            return f"{b} does not name Ann"
    return None


def main():
    build = sys.argv[1]
    fame = (sys.argv[2] if len(sys.argv) > 2 else "win") == "fame"
    how = sys.argv[3] if len(sys.argv) > 3 else "maint"
    d, config = prepare(build)
    # Outside the door directory: the doors watch it, and each line strace wrote
    # would wake them.
    log = d + ".strace"
    try:
        reset(d, fame)
        play_move(d, config, None, log)
        # Every call of the move in order, as (call, its count so far).
        points, seen = [], {}
        for line in open(log):
            name = line.split(None, 1)[1].split("(", 1)[0] if " " in line else ""
            if name in CALLS.split(","):
                seen[name] = seen.get(name, 0) + 1
                points.append((name, seen[name]))
        if verdict(d, fame):
            sys.exit(f"the move itself leaves: {verdict(d, fame)}")
        first = int(sys.argv[4]) if len(sys.argv) > 4 else 1
        last = int(sys.argv[5]) if len(sys.argv) > 5 else len(points)
        print(f"{'hall-of-fame entry' if fame else 'win'}: the move makes {len(points)} traced "
              f"calls; killing at {first}..{last}, next holder: {how}", flush=True)
        kills = bad = before = after = 0
        for n in range(first, last + 1):
            reset(d, fame)
            if not play_move(d, config, points[n - 1], log):
                continue
            kills += 1
            next_holder(d, config, how)
            wrong = verdict(d, fame)
            if wrong:
                bad += 1
                print(f"kill at call {n} ({points[n - 1][0]} #{points[n - 1][1]}): {wrong}",
                      flush=True)
            elif open(os.path.join(d, "quintara.dat"), "rb").read() == START:
                before += 1
            else:
                after += 1
        print(f"{kills} kills: {before} left the files before the move, {after} those after "
              f"it, {bad} anything else", flush=True)
    finally:
        shutil.rmtree(d, ignore_errors=True)
        if os.path.exists(log):
            os.remove(log)


if __name__ == "__main__":
    main()
