"""A league hub on loopback for the tests: a door directory, the members file, the
door started per connection by systemd-socket-activate --inetd, and rlogin
callers whose screens are read through pyte."""

import fcntl
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

import pyte

KEYS = {"ZEPH": "zeph-secret-1", "ORION": "orion-secret-2", "FAR": "far-secret-3"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Hub:
    """One hub: `shared` is the port every member may use with TAG:KEY, `zeph_port`
    and `orion_port` the members' own ports for [TAG]name handshakes."""

    def __init__(self, build_dir, source_dir, nodes="H1-H999", handshake_seconds=10,
                 standings=True):
        self.dir = tempfile.mkdtemp(prefix="quintara-hub-")
        for built, name in (("lobby/quintara", "quintara"), ("opponent/pcquin", "pcquin"),
                            ("data/board1.dat", "board1.dat")):
            path = os.path.join(build_dir, built)
            if not os.path.exists(path):
                path = os.path.join(build_dir, os.path.basename(built))
            shutil.copy(path, os.path.join(self.dir, name))
        shutil.copy(os.path.join(source_dir, "screens/quintara.ins"), self.dir)
        lines = ["H0", "unused", "", "", "", self.path("wins.ans"), self.path("wins.asc"),
                 self.path("fame.ans"), self.path("fame.asc"), "5", "14", "10"]
        self.write("hub.cfg", "".join(l + "\r\n" for l in lines))
        self.write("quintara.dat", "")
        self.shared, self.zeph_port, self.orion_port = free_port(), free_port(), free_port()
        self.write_members(
            "# The league's members\n"
            f"ZEPH  {KEYS['ZEPH']}  60 127.0.0.1,::1 {self.zeph_port}\n"
            f"ORION {KEYS['ORION']} 45 127.0.0.0/30 {self.orion_port}\n"
            f"FAR   {KEYS['FAR']}   60 192.0.2.0/24\n")
        self.args = [self.path("quintara"), "--rlogin=members", f"--nodes={nodes}",
                     f"--handshake-seconds={handshake_seconds}"]
        if standings:
            # A bare name, as the members and HUB.CFG are: the door directory's.
            self.args.append("--standings=standings.html")
        self.args.append("hub.cfg")
        self.proc = None
        self.log = []

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", newline="") as f:
            f.write(text)

    def write_bytes(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write_members(self, text, mode=0o600):
        self.write("members", text)
        os.chmod(self.path("members"), mode)

    def start(self):
        cmd = ["systemd-socket-activate", "--inetd", "-a"]
        for port in (self.shared, self.zeph_port, self.orion_port):
            cmd += ["-l", f"127.0.0.1:{port}"]
        # Started from / as inetd starts it: the door finds its files by its own
        # directory, never by the working one.
        self.proc = subprocess.Popen(cmd + self.args, cwd="/", stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        ready = threading.Event()

        def pump():
            for line in self.proc.stderr:
                text = line.decode("utf-8", "replace").rstrip("\n")
                self.log.append(text)
                if text.startswith("Listening on") and str(self.orion_port) in text:
                    ready.set()
        threading.Thread(target=pump, daemon=True).start()
        if not ready.wait(10):
            raise RuntimeError("systemd-socket-activate did not listen: " + "\n".join(self.log))

    def log_lines(self, needle, wait=5.0):
        end = time.monotonic() + wait
        while time.monotonic() < end:
            found = [l for l in self.log if needle in l]
            if found:
                return found
            time.sleep(0.02)
        return []

    def node_of(self, name):
        """The node whose who.on record names `name` (two calls race for the
        pool's first node: which one gets it is not fixed)."""
        who = self.read("who.on")
        for at in range(0, len(who) - 52, 53):
            if who[at + 4:at + 24].decode("cp437").strip() == name:
                return who[at:at + 4].decode("cp437").strip()
        return None

    def node_free(self, node, wait=10.0):
        """Whether `node`'s call has ended (its presence lock is free); a POSIX
        lock conflicts with the door's OFD lock."""
        end = time.monotonic() + wait
        with open(self.path(node + "node.lck"), "rb+") as f:
            while True:
                try:
                    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    fcntl.lockf(f, fcntl.LOCK_UN)
                    return True
                except OSError:
                    if time.monotonic() >= end:
                        return False
                    time.sleep(0.02)

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)
            self.proc.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Caller:
    """An rlogin client: the handshake, then the caller's terminal (80x25, code page
    437) read through pyte."""

    def __init__(self, port, client_user, server_user, terminal="ansi-bbs/38400",
                 source="127.0.0.1", send_handshake=True):
        self.sock = socket.socket()
        self.sock.bind((source, 0))
        self.sock.connect(("127.0.0.1", port))
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.raw = b""
        self.answer = None
        self.closed = False
        if send_handshake:
            self.send(b"\0" + client_user.encode() + b"\0" + server_user.encode() + b"\0" +
                      terminal.encode() + b"\0")

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        self.sock.sendall(data)

    def pump(self, timeout):
        """Reads what came within `timeout` seconds; False once the hub closed."""
        if self.closed:
            return False
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return True
        except ConnectionResetError:
            data = b""
        if not data:
            self.closed = True
            return False
        if self.answer is None:
            self.answer = data[:1]
            data = data[1:]
        self.raw += data
        self.stream.feed(data.decode("cp437"))
        return True

    def accepted(self, wait=10.0):
        end = time.monotonic() + wait
        while self.answer is None and time.monotonic() < end and self.pump(0.1):
            pass
        return self.answer == b"\0"

    def refusal(self, wait=15.0):
        """The hub's one line when it refused, after the connection closed."""
        end = time.monotonic() + wait
        while not self.closed and time.monotonic() < end:
            self.pump(0.2)
        if self.answer != b"\x01":
            return None
        return self.raw.decode("cp437").strip()

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, needle, wait=10.0, since=0):
        """`needle` in the raw bytes received from offset `since` on."""
        end = time.monotonic() + wait
        if isinstance(needle, str):
            needle = needle.encode("cp437")
        while needle not in self.raw[since:]:
            if time.monotonic() >= end or not self.pump(min(0.2, max(0.01, end - time.monotonic()))):
                return needle in self.raw[since:]
        return True

    def shows(self, needle, wait=10.0):
        """`needle` on the screen (redraws send only the cells that change)."""
        end = time.monotonic() + wait
        while needle not in self.text():
            if time.monotonic() >= end or not self.pump(min(0.05, max(0.001, end - time.monotonic()))):
                return needle in self.text()
        return True

    def keys(self, data, expect=None, wait=10.0):
        mark = len(self.raw)
        self.send(data)
        if expect is not None:
            assert self.wait_for(expect, wait, mark), (expect, self.text())

    def window_size(self, rows, cols):
        self.send(b"\xff\xffss" + struct.pack(">HHHH", rows, cols, 0, 0))

    def close(self):
        self.sock.close()


def read_board(hub):
    """board1.dat: for each cell 1-58 its cells one step away."""
    data = hub.read("board1.dat")
    near = {}
    for cell in range(1, 59):
        rec = data[(cell - 1) * 36:cell * 36]
        values = struct.unpack("<18h", rec)
        near[cell] = [v for v in values[:6] if 1 <= v <= 58]
    return near
