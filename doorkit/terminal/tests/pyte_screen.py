#!/usr/bin/python3
"""Feeds a UTF-8 terminal stream (standard input) to pyte and prints the screen.

Usage: pyte_screen.py ROWS

Output: ROWS lines of 80 cells "CODEPOINT:ATTR" (both hex), then "cursor ROW COL",
1-based; COL is 81 while the terminal waits to wrap after the last column.
ATTR is a PC attribute as an ANSI-BBS terminal shows the cell: the foreground
brightened by bold, reverse swapping the colours, blink in bit 7.
"""
import sys

import pyte

PC_COLOUR = {
    "black": 0, "blue": 1, "green": 2, "cyan": 3,
    "red": 4, "magenta": 5, "brown": 6, "white": 7,
}


class BbsScreen(pyte.Screen):
    """pyte with ESC [ s / ESC [ u, which save and restore only the position."""

    def save_position(self, *args, **kwargs):
        self.saved_position = (self.cursor.y, self.cursor.x)

    def restore_position(self, *args, **kwargs):
        y, x = getattr(self, "saved_position", (0, 0))
        self.cursor_position(y + 1, x + 1)


class BbsStream(pyte.Stream):
    csi = dict(pyte.Stream.csi, s="save_position", u="restore_position")


def attribute(cell):
    fg = PC_COLOUR.get(cell.fg, 7)
    bg = PC_COLOUR.get(cell.bg, 0)
    if cell.reverse:
        fg, bg = bg, fg
    if cell.bold:
        fg |= 8
    if getattr(cell, "blink", False):  # pyte 0.8 keeps no blink
        bg |= 8
    return bg * 16 + fg


def main():
    rows = int(sys.argv[1])
    screen = BbsScreen(80, rows)
    stream = BbsStream(screen, strict=False)
    stream.feed(sys.stdin.buffer.read().decode("utf-8"))
    out = []
    for y in range(rows):
        line = screen.buffer[y]
        out.append(" ".join(
            "%X:%02X" % (ord(line[x].data or " "), attribute(line[x]))
            for x in range(80)))
    out.append("cursor %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
