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
import fcntl, os, pty, select, shutil, signal, socket, statistics, struct, sys, tempfile, termios
import threading, time

BUILD = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 40
# Between two keys, as a quick typist leaves (a caller never types at once on
# the answer's last byte).
PAUSE = 0.05


def field(text, width):
    return text.encode("cp437")[:width].ljust(width, b" ")


class Door:
    def __init__(self, directory, config):
        self.out = bytearray()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            os.environ["TERM"] = "xterm"
            os.execv(os.path.join(directory, "quintara"), ["quintara", config])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd

    def wait_for(self, text, start, timeout=20):
        end = time.monotonic() + timeout
        while self.out.find(text, start) < 0:
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no {text!r} within {timeout} s")
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                data = os.read(self.fd, 65536)
                if not data:
                    raise RuntimeError("the door ended")
                self.out += data
        return time.monotonic()

    def ask(self, keys, answer, pause=0.0):
        """Milliseconds from the keys to the answer's arrival."""
        if pause:
            # A typist's pause: the door has done with the last key.
            end = time.monotonic() + pause
            while time.monotonic() < end:
                r, _, _ = select.select([self.fd], [], [], end - time.monotonic())
                if r:
                    self.out += os.read(self.fd, 65536)
        mark = len(self.out)
        start = time.monotonic()
        os.write(self.fd, keys)
        return (self.wait_for(answer, mark) - start) * 1000

    def end(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def door_dir():
    d = tempfile.mkdtemp(prefix="quintara-bench.")
    shutil.copy(os.path.join(BUILD, "lobby", "quintara"), d)
    for root, _, files in os.walk(BUILD):
        if "board1.dat" in files:
            shutil.copy(os.path.join(root, "board1.dat"), d)
            break
    drop = os.path.join(d, "DOOR.SYS")
    lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "ANN SMITH", "Springfield",
             "555-555-0100", "555-555-0199", "PASSWORD", "30", "12", "12-30-2026", "7200", "120",
             "GR", "23", "Y", "1,2,3", "7", "12-31-2026", "17", "Y", "0", "0", "0", "8", " ",
             "/bbs/doors/", "/bbs/", "Sysop", "ANN SMITH", "00:05", "Y", "Y", "Y", "14", "100",
             "12-30-2026", "00:05", "00:05", "32768", "0", "0", "0", "", "0", "0"]
    with open(drop, "w", newline="") as f:
        f.write("".join(l + "\r\n" for l in lines))
    items = ["1", drop, "unused", "unused", "unused", f"{d}/w.ans", f"{d}/w.asc", f"{d}/f.ans",
             f"{d}/f.asc", "10", "7", "20"]
    with open(os.path.join(d, "node1.cfg"), "w", newline="") as f:
        f.write("".join(i + "\r\n" for i in items))
    cells = [1] + [0] * 56 + [2]
    record = field("Ann Smith", 20) + field("Bob Jones", 20) + field("NONE", 20)
    record += b"".join(struct.pack("<h", c) for c in cells)
    record += field("Ann Smith", 20) + struct.pack("<h", 0) + field("12-30-2026", 10)
    record += field("NONE", 50) + struct.pack("<hhh", 0, 0, 0)
    with open(os.path.join(d, "quintara.dat"), "wb") as f:
        f.write(record)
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
        door.wait_for(b"Press Any Key", 0)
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
