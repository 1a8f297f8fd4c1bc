#!/usr/bin/env python3
"""Sends the caller on standard input/output to a Quintara league hub over rlogin,
for BBS packages that run a door on stdio but have no rlogin client that sets
both user names (WWIV's chains, any package's stdio door type).

    hub-rlogin-out.py HOST PORT --user "CALLER NAME" --server TAG:KEY [--term ansi-bbs]

The hub's refusal, if any, is shown to the caller; the exit code is 1 then."""

import argparse
import os
import select
import socket
import sys
import termios
import tty


def main():
    p = argparse.ArgumentParser()
    p.add_argument("host")
    p.add_argument("port", type=int)
    p.add_argument("--user", required=True, help="the caller's name on this BBS")
    p.add_argument("--server", required=True, help="TAG:KEY, this BBS's tag and key")
    p.add_argument("--term", default="ansi-bbs/38400")
    a = p.parse_args()
    sock = socket.create_connection((a.host, a.port), timeout=15)
    sock.sendall(b"\0" + a.user.encode("cp437", "replace") + b"\0" +
                 a.server.encode() + b"\0" + a.term.encode() + b"\0")
    answer = sock.recv(1)
    if answer != b"\0":
        sys.stdout.buffer.write(sock.recv(512) if answer else b"The hub closed the line.\r\n")
        sys.stdout.flush()
        return 1
    sock.settimeout(None)
    saved = None
    if os.isatty(0):
        saved = termios.tcgetattr(0)
        tty.setraw(0)
    try:
        while True:
            ready, _, _ = select.select([0, sock], [], [])
            if sock in ready:
                data = sock.recv(65536)
                if not data:
                    return 0
                os.write(1, data)
            if 0 in ready:
                data = os.read(0, 65536)
                if not data:
                    return 0
                sock.sendall(data)
    except OSError:
        return 0
    finally:
        if saved is not None:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)


if __name__ == "__main__":
    sys.exit(main())
