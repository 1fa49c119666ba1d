#!/usr/bin/python3
"""Plays the bytes a terminal was sent into pyte, an independent VT102 emulator, and prints the
screen's rows, trailing blanks left out.

    pyte_screen.py TYPE COLS ROWS BYTES_FILE

pyte is taught only what it lacks and the entry of TYPE declares: SU (the entry's indn as CSI n S)
and REP (its rep as the glyph and CSI n-1 b). Exit status 2 when pyte cannot be imported."""

import curses
import sys

try:
    import pyte
except ImportError:
    sys.exit(2)

INDN = "\x1b[%p1%dS"
REP = "%p1%c\x1b[%p2%{1}%-%db"


def declared(name):
    value = curses.tigetstr(name)
    return value.decode("latin-1") if value else None


class Screen(pyte.Screen):
    """pyte's screen, with the last glyph kept for REP."""

    last = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last = data[-1]

    def scroll_up(self, count=None):
        """SU: the scroll region up count rows, the cursor staying."""
        y = self.cursor.y
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        self.cursor.y = bottom
        for _ in range(count or 1):
            self.index()
        self.cursor.y = y

    def repeat_last(self, count=None):
        """REP: the glyph just written, count more times."""
        if self.last is not None:
            self.draw(self.last * (count or 1))


def main():
    term, cols, rows, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    curses.setupterm(term, sys.stdout.fileno())
    # The stream makes its dispatch from csi when it attaches the screen.
    csi = dict(pyte.ByteStream.csi)
    if "S" not in csi and declared("indn") == INDN:
        csi["S"] = "scroll_up"
    if "b" not in csi and declared("rep") == REP:
        csi["b"] = "repeat_last"
    taught = type("TaughtStream", (pyte.ByteStream,), {"csi": csi})
    screen = Screen(cols, rows)
    stream = taught(screen)
    with open(path, "rb") as f:
        stream.feed(f.read())
    for line in screen.display:
        print(line.rstrip())


main()
