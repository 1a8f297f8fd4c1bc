#!/usr/bin/env python3
"""How many callers one hub machine holds: N rlogin callers at the main menu of a
hub on loopback (systemd-socket-activate --inetd), two of them playing a game.
Prints, for each N: memory per call (PSS and RSS of the door processes), CPU of
all door processes per move, and the locked accesses per second (OFD lock calls
on the shared files, counted with strace while a move is made every second).

Usage: bench/hub_scale.py [BUILD_DIR] [N ...]   (defaults: build 32 100 200)"""

import os
import re
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "hub"))
from hub_support import KEYS, Caller, Hub, read_board  # noqa: E402

CLK = os.sysconf("SC_CLK_TCK")


def door_pids(hub):
    out = subprocess.run(["pgrep", "-P", str(hub.proc.pid)], capture_output=True, text=True)
    return [int(p) for p in out.stdout.split()]


def memory(pid):
    pss = rss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith("Rss:"):
                    rss = int(line.split()[1])
    except OSError:
        pass
    return pss, rss


def cpu(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / CLK


def to_menu(c):
    assert c.accepted(30), c.raw
    assert c.wait_for("Press Any Key to Continue", 60), c.text()
    c.keys(" ", "Your Command >", 60)


def run(build, source, n):
    hub = Hub(build, source, nodes=f"H1-H{max(n, 2)}")
    hub.start()
    callers = []
    try:
        ann = Caller(hub.shared, "ann", "ZEPH:" + KEYS["ZEPH"])
        bob = Caller(hub.shared, "bob", "ORION:" + KEYS["ORION"])
        callers += [ann, bob]
        to_menu(ann)
        to_menu(bob)
        idle = []

        def one(i):
            c = Caller(hub.shared, f"idle {i}", "ZEPH:" + KEYS["ZEPH"])
            idle.append(c)
            to_menu(c)
        threads = [threading.Thread(target=one, args=(i,)) for i in range(n - 2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        callers += idle
        time.sleep(2)
        pids = door_pids(hub)
        mem = [memory(p) for p in pids]
        pss = sum(m[0] for m in mem) / len(mem)
        rss = sum(m[1] for m in mem) / len(mem)

        ann.keys("c", "Do you want to create")
        ann.keys("2", "created.")
        ann.keys(" ", "Your Command >")
        bob.keys("J", "Which Game Number")
        bob.keys("1\r", "Now Ready To Play")
        bob.keys(" ", "Which Game Number")
        bob.keys("\r", "Your Command >")
        for c in (ann, bob):
            c.keys("T", "Enter which game?")
            c.keys("1\r", "Your Command >")
        near = read_board(hub)
        seat = {ann: 1, bob: 2}

        def move(mover):
            rec = hub.read("quintara.dat")[:264]
            cells = dict(zip(range(1, 59), struct.unpack("<58h", rec[60:176])))
            for piece in (c for c, v in cells.items() if v == seat[mover]):
                for target in near[piece]:
                    if cells[target] == 0:
                        mover.keys("T", "MOVE WHICH PIECE ?", 60)
                        mover.keys(f"{piece:02d}\r", "TO: ", 60)
                        mover.keys(f"{target}\r", "Your Command >", 60)
                        return True
            return False

        moves = 10
        time.sleep(1)
        before = cpu(pids)
        for i in range(moves):
            move(ann if i % 2 == 0 else bob)
            time.sleep(0.5)  # the other nodes' re-reads follow the move
        per_move = (cpu(pids) - before) / moves

        # Locked accesses a second: one move a second for 10 s, every door traced.
        args = ["strace", "-f", "-c", "-e", "trace=fcntl", "-o", hub.path("strace.txt")]
        for p in pids:
            args += ["-p", str(p)]
        tracer = subprocess.Popen(args, stderr=subprocess.DEVNULL)
        time.sleep(2)
        start = time.monotonic()
        for i in range(10):
            move(ann if i % 2 == 0 else bob)
            time.sleep(max(0, start + i + 1 - time.monotonic()))
        seconds = time.monotonic() - start
        tracer.terminate()
        tracer.wait(30)
        calls = 0
        with open(hub.path("strace.txt")) as f:
            for line in f:
                m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?fcntl", line)
                if m:
                    calls = int(m.group(1))
        # Each access is a lock and, when it waits, a second call: count locks.
        print(f"{n:4d} calls: {pss / 1024:6.2f} MiB PSS ({rss / 1024:5.2f} MiB RSS) a call, "
              f"{per_move * 1000:7.1f} ms CPU a move (all doors), "
              f"{calls / seconds:8.0f} fcntl lock calls/s at one move a second", flush=True)
    finally:
        for c in callers:
            c.close()
        hub.stop()


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and not args[0].isdigit() else "build"
    sizes = [int(a) for a in args] or [32, 100, 200]
    for n in sizes:
        run(build, os.path.join(HERE, ".."), n)


if __name__ == "__main__":
    main()
