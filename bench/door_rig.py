"""The benchmarks' door rig: a door directory with DOOR.SYS callers, and QUINTARA
on a pty whose output is kept, driven the way a caller's terminal drives it."""

import fcntl, os, pty, select, shutil, signal, struct, tempfile, termios, time


def field(text, width):
    return text.encode("cp437")[:width].ljust(width, b" ")


class Door:
    """One QUINTARA on a new pty; everything it sends is kept."""

    def __init__(self, directory, config, env=None):
        self.out = b""
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            os.environ["TERM"] = "xterm"
            os.environ.update(env or {})
            os.execv(os.path.join(directory, "quintara"), ["quintara", config])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd

    def _read(self, timeout):
        """Adds what the door sent within `timeout` seconds to the output."""
        r, _, _ = select.select([self.fd], [], [], max(0, timeout))
        if not r:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise RuntimeError("the door ended")
        self.out += data

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            self._read(left)
            if left <= 0:
                return

    def wait_for(self, text, timeout=20, start=0):
        """Returns as the text arrives, so that a timing taken around it is exact."""
        text = text.encode("cp437") if isinstance(text, str) else text
        end = time.monotonic() + timeout
        while text not in self.out[start:]:
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no {text!r} within {timeout} s")
            self._read(left)

    def send(self, keys):
        os.write(self.fd, keys.encode("cp437") if isinstance(keys, str) else keys)

    def ask(self, keys, answer, pause=0.0):
        """Milliseconds from the keys to the answer's arrival, after a typist's
        pause in which the door has done with the last key."""
        if pause:
            self.pump(pause)
        mark = len(self.out)
        start = time.monotonic()
        self.send(keys)
        self.wait_for(answer, start=mark)
        return (time.monotonic() - start) * 1000

    def to_menu(self):
        self.wait_for("Press Any Key")
        self.send(" ")
        self.wait_for("Your Command >")

    def to_game(self, number=1):
        mark = len(self.out)
        self.send("T")
        self.wait_for("Enter which game", start=mark)
        mark = len(self.out)
        self.send(f"{number}\r")
        self.wait_for("Your Command >", start=mark)

    def end(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                try:
                    self.pump(0.05)
                except RuntimeError:
                    pass
                if os.waitpid(self.pid, os.WNOHANG)[0] == self.pid:
                    return
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def door_dir(build):
    d = tempfile.mkdtemp(prefix="quintara-bench.")
    shutil.copy(os.path.join(build, "lobby", "quintara"), d)
    for root, _, files in os.walk(build):
        if "board1.dat" in files:
            shutil.copy(os.path.join(root, "board1.dat"), d)
            break
    return d


def door_sys(name):
    lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", name, "Springfield",
             "555-555-0100", "555-555-0199", "PASSWORD", "30", "12", "12-30-2026", "7200", "120",
             "GR", "23", "Y", "1,2,3", "7", "12-31-2026", "17", "Y", "0", "0", "0", "8", " ",
             "/bbs/doors/", "/bbs/", "Sysop", name, "00:05", "Y", "Y", "Y", "14", "100",
             "12-30-2026", "00:05", "00:05", "32768", "0", "0", "0", "", "0", "0"]
    return "".join(l + "\r\n" for l in lines)


def config(d, node, drop):
    items = [str(node), drop, "unused", "unused", "unused", f"{d}/w.ans", f"{d}/w.asc",
             f"{d}/f.ans", f"{d}/f.asc", "10", "7", "20"]
    name = f"node{node}.cfg"
    with open(os.path.join(d, name), "w", newline="") as f:
        f.write("".join(i + "\r\n" for i in items))
    return name


def caller(d, node, name):
    os.makedirs(os.path.join(d, f"node{node}"), exist_ok=True)
    drop = os.path.join(d, f"node{node}", "DOOR.SYS")
    with open(drop, "w", newline="") as f:
        f.write(door_sys(name))
    return config(d, node, drop)


def game_record(player1, player2, turn, cells, last_move):
    b = field(player1, 20) + field(player2, 20) + field("NONE", 20)
    b += b"".join(struct.pack("<h", c) for c in cells)
    b += field(turn, 20) + struct.pack("<h", 0) + field("12-30-2026", 10) + field(last_move, 50)
    return b + struct.pack("<hhh", 0, 0, 0)


