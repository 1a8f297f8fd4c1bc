#!/usr/bin/python3
"""Feeds a UTF-8 terminal stream (standard input) to pyte and prints the screen.

Usage: pyte_screen.py ROWS
       pyte_screen.py --serve bbs|xterm ROWS

Output: ROWS lines of 80 cells "CODEPOINT:ATTR" (both hex), then "cursor ROW COL",
1-based; COL is 81 while the terminal waits to wrap after the last column.
ATTR is a PC attribute as an ANSI-BBS terminal shows the cell: the foreground
brightened by bold, reverse swapping the colours, blink in bit 7.

--serve keeps one terminal for a whole call: standard input carries commands,
"F N" and a new line followed by N bytes of the stream to feed, or "D" and a
new line, answered with the screen as above and a line "end". The terminal is
"bbs", an ANSI-BBS terminal (ESC [ 2 J homes the cursor, FF clears the screen),
or "xterm", which keeps the cursor on ESC [ 2 J and takes FF for a line feed.
"""
import codecs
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


class BbsTerminalScreen(BbsScreen):
    """An ANSI-BBS terminal: a whole-screen clear homes, FF clears too."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)


class BbsStream(pyte.Stream):
    csi = dict(pyte.Stream.csi, s="save_position", u="restore_position")


class BbsTerminalStream(BbsStream):
    basic = dict(pyte.Stream.basic, **{"\x0c": "form_feed"})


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


def dump(screen, rows):
    out = []
    for y in range(rows):
        line = screen.buffer[y]
        out.append(" ".join(
            "%X:%02X" % (ord(line[x].data or " "), attribute(line[x]))
            for x in range(80)))
    out.append("cursor %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1))
    return "\n".join(out) + "\n"


def serve(kind, rows):
    if kind == "bbs":
        screen = BbsTerminalScreen(80, rows)
        stream = BbsTerminalStream(screen, strict=False)
    else:
        screen = BbsScreen(80, rows)
        stream = BbsStream(screen, strict=False)
    decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
    source, sink = sys.stdin.buffer, sys.stdout
    while True:
        command = source.readline()
        if not command:
            return
        if command.startswith(b"F "):
            stream.feed(decoder.decode(source.read(int(command[2:]))))
        elif command.startswith(b"D"):
            sink.write(dump(screen, rows) + "end\n")
            sink.flush()


def main():
    if sys.argv[1] == "--serve":
        serve(sys.argv[2], int(sys.argv[3]))
        return
    rows = int(sys.argv[1])
    screen = BbsScreen(80, rows)
    stream = BbsStream(screen, strict=False)
    stream.feed(sys.stdin.buffer.read().decode("utf-8"))
    sys.stdout.write(dump(screen, rows))


if __name__ == "__main__":
    main()
