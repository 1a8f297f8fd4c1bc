#!/usr/bin/env python3
"""How a caller is served while his node is watched.

  watch_stall.py BUILD [ROUNDS]

One QUINTARA with a caller on a pty, measured three ways in one run: unwatched,
watched by a watcher that reads everything, and watched by one that connected
and then stopped reading (its buffer filled first by screen after screen). For
each: the echo of a typed key at the game-number prompt and a whole screen (the
game screen after T 1, the menu after Q), as milliseconds from the key to the
last byte of its answer on the caller's line, each key 50 ms after the last
answer, as a quick typist types. Goal: with a stalled watcher the
caller's echo within 1.5 times its unwatched time.
"""
import os, shutil, socket, statistics, struct, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_rig  # noqa: E402
from door_rig import Door  # noqa: E402

BUILD = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 40
# Between two keys, as a quick typist leaves (a caller never types at once on
# the answer's last byte).
PAUSE = 0.05


def door_dir():
    d = door_rig.door_dir(BUILD)
    door_rig.caller(d, 1, "ANN SMITH")  # node1.cfg
    cells = [1] + [0] * 56 + [2]
    with open(os.path.join(d, "quintara.dat"), "wb") as f:
        f.write(door_rig.game_record("Ann Smith", "Bob Jones", "Ann Smith", cells, "NONE"))
    return d


def hello():
    payload = b"QNTW" + struct.pack("<H", 1)
    return b"\x01" + struct.pack("<I", len(payload)) + payload


def watcher(d, reading):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(os.path.join(d, "1watch.sock"))
    s.sendall(hello())
    got = [0]
    if reading:
        def read():
            while True:
                try:
                    data = s.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                got[0] += len(data)
        threading.Thread(target=read, daemon=True).start()
    return s, got


def measure(door):
    echoes, screens = [], []
    for _ in range(ROUNDS):
        door.ask(b"T", b"Enter which game", PAUSE)
        echoes.append(door.ask(b"7", b"7", PAUSE))
        echoes.append(door.ask(b"\b", b"\b \b", PAUSE))
        screens.append(door.ask(b"1\r", b"Last Move: NONE", PAUSE))
        screens.append(door.ask(b"Q", b"Your Command >", PAUSE))
    return echoes, screens


def figures(name, echoes, screens, base=None):
    e = statistics.median(echoes)
    e95 = sorted(echoes)[int(len(echoes) * 0.95) - 1]
    s = statistics.median(screens)
    s95 = sorted(screens)[int(len(screens) * 0.95) - 1]
    line = (f"{name:26} echo median {e:6.2f} ms p95 {e95:6.2f} ms   "
            f"screen median {s:6.2f} ms p95 {s95:6.2f} ms")
    if base:
        line += f"   echo {e / base[0]:.2f}x, screen {s / base[1]:.2f}x of unwatched"
    print(line, flush=True)
    return e, s


def main():
    d = door_dir()
    door = Door(d, "node1.cfg")
    try:
        door.wait_for(b"Press Any Key")
        door.ask(b" ", b"Your Command >")
        measure(door)  # warm-up
        base = figures("unwatched", *measure(door))
        reader, got = watcher(d, True)
        figures("a watcher reading", *measure(door), base)
        stalled, _ = watcher(d, False)
        # Fill the stalled watcher's socket and the door's buffer for it first.
        for _ in range(60):
            door.ask(b"T1\r", b"Last Move: NONE")
            door.ask(b"Q", b"Your Command >")
        figures("and a watcher stalled", *measure(door), base)
        reader.close()
        figures("a watcher stalled alone", *measure(door), base)
        stalled.close()
        time.sleep(0.2)
        figures("unwatched again", *measure(door), base)
        print(f"the reading watcher took {got[0] / 1024:.0f} KiB", flush=True)
    finally:
        door.end()
        shutil.rmtree(d, ignore_errors=True)


main()
