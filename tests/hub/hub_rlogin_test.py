"""The league hub end to end: rlogin callers of two member BBSes against the door
started per connection by systemd-socket-activate --inetd on loopback.

Run as: hub_rlogin_test.py BUILD_DIR SOURCE_DIR"""

import os
import pty
import pwd
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

import pyte

from hub_support import KEYS, Caller, Hub, read_board

BUILD, SOURCE = sys.argv.pop(1), sys.argv.pop(1)


def to_menu(c):
    assert c.accepted(), c.raw
    assert c.wait_for("Press Any Key to Continue"), c.text()
    c.keys(" ", "Your Command >")


class HubTest(unittest.TestCase):
    def setUp(self):
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.close()
        self.hub.stop()

    def start(self, **kw):
        self.hub = Hub(BUILD, SOURCE, **kw)
        self.hub.start()
        return self.hub

    def call(self, *args, **kw):
        c = Caller(*args, **kw)
        self.callers.append(c)
        return c


class LeagueGameTest(HubTest):
    def test_callers_of_two_members_play_one_three_player_game(self):
        hub = self.start()
        near = read_board(hub)
        ann = self.call(hub.shared, "ann other", "ZEPH:" + KEYS["ZEPH"])
        bob = self.call(hub.shared, "BOB RAY", "ORION:" + KEYS["ORION"], terminal="xterm/38400")
        # The form door-network modules send, on ZEPH's own tunnel port.
        cid = self.call(hub.zeph_port, "cid lee", "[ZEPH]cid lee")
        for c in (ann, bob, cid):
            to_menu(c)
        # Window-size messages between keys are not keys.
        bob.window_size(25, 80)

        ann.keys("c", "Do you want to create a 2, or 3 player game?")
        ann.keys("3", "Game Number  1 created.")
        ann.keys(" ", "Your Command >")
        for c, last in ((bob, "Game Number  1"), (cid, "Now Ready To Play")):
            c.keys("J", "Which Game Number Would You Like To Join?")
            c.keys("1\r", last)
            c.keys(" ", "Which Game Number Would You Like To Join?")
            c.keys("\r", "Your Command >")

        # The players are the pairs (name, tag), stored with the tags.
        record = hub.read("quintara.dat")[:264]
        self.assertEqual(record[0:20], b"Ann Other@ZEPH      ")
        self.assertEqual(record[20:40], b"Bob Ray@ORION       ")
        self.assertEqual(record[40:60], b"Cid Lee@ZEPH        ")

        # who.on and W show the tag; each call has its own node of the pool.
        ann.keys("W", "Press any key to continue")
        screen = ann.text()
        for who in ("Ann Other@ZEPH", "Bob Ray@ORION", "Cid Lee@ZEPH"):
            self.assertIn(who, screen)
        self.assertEqual(sorted(l[21:25].strip() for l in screen.splitlines()[4:7]),
                         ["H1", "H2", "H3"])
        ann.keys(" ", "Your Command >")

        for c in (ann, bob, cid):
            c.keys("T", "Enter which game?")
            c.keys("1\r", "Your Command >")

        # Each member's callers get the minutes of its line in the members file.
        self.assertTrue(ann.shows("Time Left: 60"), ann.text())
        self.assertTrue(bob.shows("Time Left: 45"), bob.text())

        occupied = {1, 54, 24, 50, 16, 58}

        def move(mover, piece, watchers):
            target = next(n for n in near[piece] if n not in occupied)
            occupied.add(target)
            mover.keys("T", "MOVE WHICH PIECE ?")
            mover.keys(f"{piece:02d}\r", f" MOVE PIECE {piece:02d} TO: ")
            sent = time.monotonic()
            mover.keys(f"{target}\r", "Your Command >")
            self.assertIn(f"moved {piece} to {target}", mover.text())
            for w in watchers:
                self.assertTrue(w.shows(f"moved {piece} to {target}", 1.0), w.text())
            return time.monotonic() - sent

        # Each move is on the other players' screens within a second.
        move(ann, 1, [bob, cid])
        move(bob, 24, [ann, cid])
        move(cid, 16, [ann, bob])

        # The standings page for the members' web sites follows the games.
        page = hub.read("standings.html").decode()
        self.assertIn("<td>1</td><td>Ann Other (ZEPH), Bob Ray (ORION), Cid Lee (ZEPH)</td>", page)
        self.assertIn(f"moved 16 to", page)


class ZeldrikTest(HubTest):
    def test_a_hub_caller_plays_zeldrik_on_his_node(self):
        hub = self.start()
        ann = self.call(hub.shared, "ann", "ZEPH:" + KEYS["ZEPH"])
        bob = self.call(hub.shared, "bob", "ORION:" + KEYS["ORION"])
        to_menu(ann)
        to_menu(bob)
        # P hands the call to PCQUIN on the same line, node and name.
        ann.keys("P", "So, shall we play?")
        # PCQUIN drops keys typed ahead of its question: answer until it took one.
        deadline = time.monotonic() + 10
        while b"Playing PC" not in hub.read("who.on") and time.monotonic() < deadline:
            ann.keys("y")
            ann.pump(0.3)
        bob.keys("W", "Press any key to continue")
        self.assertIn("Ann@ZEPH", bob.text())
        self.assertIn("Playing PC", bob.text())
        bob.keys(" ", "Your Command >")
        node = hub.node_of("Ann@ZEPH")
        self.assertFalse(hub.node_free(node, wait=0))
        ann.close()  # a hang-up in PCQUIN frees the node too
        self.assertTrue(hub.node_free(node))


class RefusalTest(HubTest):
    def refused(self, port, payload, source, reason, toCaller=None):
        c = self.call(port, "", "", source=source, send_handshake=False)
        if payload:
            c.send(payload)
        line = c.refusal()
        self.assertIsNotNone(line, f"{reason}: not refused; got {c.raw!r}")
        if toCaller:
            self.assertIn(toCaller, line)
        self.assertTrue(self.hub.log_lines(f"refused {source} "), self.hub.log)
        logged = [l for l in self.hub.log if f"refused {source} " in l]
        self.assertTrue(any(reason in l for l in logged), (reason, logged))
        for key in KEYS.values():
            self.assertFalse(any(key in l for l in self.hub.log), "a key went into the log")

    def test_every_refusal_gets_one_line_and_a_log_line(self):
        hub = self.start(handshake_seconds=1)
        z = "ZEPH:" + KEYS["ZEPH"]
        hs = lambda client, server: b"\0" + client.encode() + b"\0" + server.encode() + b"\0ansi\0"
        # Each case from an address of its own, so that no case counts towards
        # another's repeated failures.
        cases = [
            (hub.shared, b"hello\0world\0x\0", "malformed", "not rlogin's"),
            (hub.shared, b"\0" + b"a" * 600, "malformed", None),
            (hub.shared, b"\0ann\0ZE", "handshake not complete in 1 s", "did not come in time"),
            (hub.shared, hs("ann", "NOPE:x"), "unknown tag", "not a member"),
            (hub.shared, hs("ann", "ZEPH:wrong"), "wrong key", "key is not the league's"),
            (hub.shared, hs("ann", "ZEPH:" + KEYS["ZEPH"] + "x"), "wrong key", None),
            (hub.shared, hs("ann", "[ZEPH]ann"), "not the member's own", "own tunnel"),
            (hub.orion_port, hs("ann", "[ZEPH]ann"), "not the member's own", None),
            (hub.shared, hs("ann", "[FAR]ann"), "not the member's own", None),
        ]
        for i, (port, payload, reason, toCaller) in enumerate(cases):
            with self.subTest(reason=reason, case=i):
                self.refused(port, payload, f"127.0.1.{i + 1}", reason, toCaller)
        with self.subTest("address not allowed"):
            self.refused(hub.shared, hs("ann", z), "127.0.0.2", "address not the member's",
                         "may not connect from this address")

    def test_accepted_forms_and_networks(self):
        hub = self.start()
        # ORION's network 127.0.0.0/30 takes 127.0.0.2; [ORION] on ORION's own port.
        for port, server, source in ((hub.shared, "ORION:" + KEYS["ORION"], "127.0.0.2"),
                                     (hub.orion_port, "[ORION]ann", "127.0.0.1"),
                                     (hub.zeph_port, "ZEPH:" + KEYS["ZEPH"], "127.0.0.1")):
            with self.subTest(server=server.split(":")[0]):
                c = self.call(port, "ann", server, source=source)
                self.assertTrue(c.accepted(), c.raw)
                self.assertTrue(c.wait_for("Press Any Key to Continue"), c.text())
                c.close()

    def test_repeated_failures_refuse_the_address_without_reading(self):
        hub = self.start()
        source = "127.0.0.1"
        for i in range(5):
            c = self.call(hub.shared, "ann", "ZEPH:bad" + str(i), source=source)
            self.assertIsNotNone(c.refusal())
        # The right key now, but the address is refused before anything is read.
        started = time.monotonic()
        c = self.call(hub.shared, "", "", source=source, send_handshake=False)
        line = c.refusal(wait=5)
        self.assertLess(time.monotonic() - started, 5)
        self.assertIn("Too many failed connections", line or "")
        # Another address is not affected.
        other = self.call(hub.shared, "bob", "ORION:" + KEYS["ORION"], source="127.0.0.2")
        self.assertTrue(other.accepted())


class PtyClient:
    """A client program on a pseudo-terminal, its screen read through pyte."""

    def __init__(self, argv, env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(env or {})
            os.execvp(argv[0], argv)
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)

    def text(self):
        return "\n".join(self.screen.display)

    def shows(self, text, wait=10):
        end = time.monotonic() + wait
        while time.monotonic() < end:
            if text in self.text():
                return True
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.stream.feed(os.read(self.fd, 65536).decode("cp437"))
                except OSError:
                    return text in self.text()
        return False

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


class RealClientTest(HubTest):
    @unittest.skipUnless(shutil.which("rlogin") and os.geteuid() == 0,
                         "Debian's rlogin client sends from a reserved port: root only")
    def test_debians_rlogin_client_reaches_the_menu(self):
        # Its client user is the local account's name; -l gives TAG:KEY.
        hub = self.start()
        c = PtyClient(["rlogin", "-l", "ZEPH:" + KEYS["ZEPH"], "-p", str(hub.shared), "127.0.0.1"],
                      {"TERM": "ansi"})
        try:
            self.assertTrue(c.shows("Press Any Key to Continue"), c.text())
            os.write(c.fd, b" ")
            self.assertTrue(c.shows("Your Command >"), c.text())
            os.write(c.fd, b"W")
            name = pwd.getpwuid(os.geteuid()).pw_name.capitalize() + "@ZEPH"
            self.assertTrue(c.shows(name), c.text())
        finally:
            c.close()

    def test_the_stdio_helper_for_members_without_a_client(self):
        hub = self.start()
        helper = os.path.join(SOURCE, "scripts", "hub-rlogin-out.py")
        c = PtyClient([sys.executable, helper, "127.0.0.1", str(hub.shared), "--user", "WENDY W",
                       "--server", "ORION:" + KEYS["ORION"]])
        try:
            self.assertTrue(c.shows("Press Any Key to Continue"), c.text())
            os.write(c.fd, b" ")
            self.assertTrue(c.shows("Your Command >"), c.text())
            os.write(c.fd, b"W")
            self.assertTrue(c.shows("Wendy W@ORION"), c.text())
        finally:
            c.close()
        refused = PtyClient([sys.executable, helper, "127.0.0.1", str(hub.shared), "--user", "x",
                             "--server", "ORION:wrong"])
        try:
            self.assertTrue(refused.shows("key is not the league's"), refused.text())
        finally:
            refused.close()


class SetupTest(unittest.TestCase):
    def test_a_members_file_others_may_read_is_refused(self):
        hub = Hub(BUILD, SOURCE)
        try:
            for mode in (0o640, 0o604, 0o644):
                with self.subTest(mode=oct(mode)):
                    hub.write_members(f"ZEPH {KEYS['ZEPH']} 60 127.0.0.1\n", mode)
                    r = subprocess.run(hub.args, cwd=hub.dir, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=10)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn(b"chmod 600", r.stderr)
                    self.assertNotIn(KEYS["ZEPH"].encode(), r.stderr)
            hub.write_members("ZEPH key sixty 127.0.0.1\n")
            r = subprocess.run(hub.args, cwd=hub.dir, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=10)
            self.assertEqual(r.returncode, 2)
            self.assertIn(b"line 1", r.stderr)
        finally:
            hub.stop()


class PoolTest(HubTest):
    def test_full_pool_refuses_and_a_hang_up_frees_the_node(self):
        hub = self.start(nodes="H1-H2")
        ann = self.call(hub.shared, "ann", "ZEPH:" + KEYS["ZEPH"])
        bob = self.call(hub.shared, "bob", "ORION:" + KEYS["ORION"])
        to_menu(ann)
        to_menu(bob)
        cid = self.call(hub.shared, "cid", "ZEPH:" + KEYS["ZEPH"])
        self.assertTrue(cid.accepted())
        self.assertTrue(cid.wait_for("All nodes of the league hub are in use"), cid.raw)
        cid.pump(2)
        self.assertTrue(cid.closed or not cid.pump(2))

        ann.close()  # hangs up
        end = time.monotonic() + 10
        while True:
            dan = self.call(hub.shared, "dan", "ZEPH:" + KEYS["ZEPH"])
            self.assertTrue(dan.accepted())
            if dan.wait_for("Press Any Key to Continue", 3):
                break
            self.assertLess(time.monotonic(), end, "the hung-up node never came free")
            time.sleep(0.2)
        dan.keys(" ", "Your Command >")
        dan.keys("W", "Press any key to continue")
        self.assertIn("Dan@ZEPH", dan.text())
        self.assertNotIn("Ann@ZEPH", dan.text())

    def test_a_hundred_connections_at_once(self):
        hub = self.start(nodes="H1-H80")
        # A hundred games waiting for a second player, one for each caller.
        host = self.call(hub.shared, "host", "ZEPH:" + KEYS["ZEPH"])
        to_menu(host)
        host.keys("c", "Do you want to create a 2, or 3 player game?")
        host.keys("2", "created.")
        host.close()
        self.assertTrue(hub.node_free("H1"))  # the only call so far
        game = hub.read("quintara.dat")
        self.assertEqual(len(game), 264)
        hub.write_bytes("quintara.dat", game * 100)
        results = [None] * 100
        callers = [None] * 100

        def one(i):
            try:
                play(i)
            except AssertionError as e:
                results[i] = "lost: " + str(e)[:300]

        def play(i):
            tag = "ZEPH" if i % 2 else "ORION"
            c = Caller(hub.shared, f"caller {i:03d}", f"{tag}:{KEYS[tag]}")
            callers[i] = c
            if not c.accepted(30):
                results[i] = "refused"
                return
            end = time.monotonic() + 60
            while time.monotonic() < end:
                if b"Press Any Key to Continue" in c.raw:
                    c.keys(" ", "Your Command >", 60)
                    # Every caller at the menu joins his game at about the same moment.
                    c.keys("J", "Which Game Number Would You Like To Join?", 60)
                    c.keys(f"{i + 1}\r", "Now Ready To Play", 60)
                    results[i] = "played"
                    return
                if b"All nodes of the league hub are in use" in c.raw:
                    results[i] = "full"
                    return
                if not c.pump(0.2):
                    break
            results[i] = "lost: " + repr(c.raw[-200:])

        threads = [threading.Thread(target=one, args=(i,)) for i in range(100)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        self.callers += [c for c in callers if c]
        self.assertEqual(results.count("played") + results.count("full"), 100, results)
        self.assertEqual(results.count("played"), 80)
        # Every join in its game, every other game as it was.
        games = hub.read("quintara.dat")
        self.assertEqual(len(games), 100 * 264)
        for i in range(100):
            record = games[i * 264:(i + 1) * 264]
            if results[i] == "played":
                tag = "ZEPH" if i % 2 else "ORION"
                self.assertEqual(record[20:40].decode().strip(), f"Caller {i:03d}@{tag}")
            else:
                self.assertEqual(record, game, i)


if __name__ == "__main__":
    unittest.main(verbosity=2)
