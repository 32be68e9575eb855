#!/usr/bin/env python3
"""Writes the sample pictures in samples/ the way the editor writes records.

Run it from anywhere; it rewrites samples/*.PXM. The pictures use whole numbers
only, so every number line is the editor's number field " 100 " (or "-5 ").
Texts are code page 437 bytes; every line ends with CR LF.
"""
import pathlib

SAMPLES = pathlib.Path(__file__).resolve().parent.parent / "samples"


class Picture:
    def __init__(self, name, date, time, title, description, mode_line):
        self.lines = ["PXM10", "Pixmora File by Tarnwick", name, date, time, title, description, mode_line]
        self.name = name

    def number(self, value):
        assert value == int(value)
        value = int(value)
        self.lines.append(("-" if value < 0 else " ") + str(abs(value)) + " ")

    def numbers(self, *values):
        for value in values:
            self.number(value)

    def line(self, x1, y1, x2, y2, colour, box="n", fill="n"):
        self.lines.append("L")
        self.numbers(x1, y1, x2, y2, colour)
        self.lines += [box, fill]

    def box(self, x1, y1, x2, y2, colour):
        self.line(x1, y1, x2, y2, colour, "j", "n")

    def filled_box(self, x1, y1, x2, y2, colour):
        self.line(x1, y1, x2, y2, colour, "j", "j")

    def circle(self, x, y, radius, colour):
        self.lines.append("E")
        self.numbers(x, y, radius, colour)

    def fill(self, x, y, colour):
        self.lines.append("P")
        self.numbers(x, y, colour)

    def point(self, x, y, colour):
        self.lines.append("set")
        self.numbers(x, y, colour)

    def text(self, row, column, colour, text):
        self.lines.append("t")
        self.numbers(row, column, colour)
        self.lines.append(text)

    def write(self):
        data = b"".join(line.encode("cp437") + b"\r\n" for line in self.lines)
        (SAMPLES / self.name).write_bytes(data)


def haus():
    """A house with a garden under the sun, mode 12 (640 x 480, 16 colours)."""
    p = Picture("HAUS.PXM", "03-15-1995", "14:07:31", "Mein Haus", "Ein Haus mit Garten, Baum und Sonne", "12")
    p.filled_box(0, 0, 639, 359, 9)        # sky
    p.filled_box(0, 360, 639, 439, 2)      # meadow; below it the caption band stays black
    # The sun: a yellow circle filled from its centre, then its rays.
    p.circle(540, 80, 45, 14)
    p.fill(540, 80, 14)
    for x1, y1, x2, y2 in [(540, 20, 540, 0), (540, 140, 540, 165), (480, 80, 455, 80), (600, 80, 625, 80),
                           (497, 37, 480, 20), (583, 37, 600, 20), (497, 123, 480, 140), (583, 123, 600, 140)]:
        p.line(x1, y1, x2, y2, 14)
    # Two birds.
    for x, y in [(90, 70), (150, 100)]:
        p.line(x, y, x + 10, y + 8, 0)
        p.line(x + 10, y + 8, x + 20, y, 0)
    # The tree: a round crown filled from its centre, the trunk in front of it.
    p.circle(90, 260, 50, 10)
    p.fill(90, 260, 10)
    p.filled_box(80, 300, 100, 400, 6)
    # The house: walls with a dark outline, a red roof filled inside its three edges.
    p.filled_box(180, 220, 420, 400, 7)
    p.box(180, 220, 420, 400, 8)
    p.line(160, 220, 300, 120, 4)
    p.line(300, 120, 440, 220, 4)
    p.line(440, 220, 160, 220, 4)
    p.fill(300, 180, 4)
    p.filled_box(360, 125, 385, 170, 8)    # chimney
    for x, y, r in [(372, 108, 8), (382, 86, 11), (396, 58, 14)]:
        p.circle(x, y, r, 15)              # smoke
    # Windows with white frames and crosses.
    for x in (205, 340):
        p.filled_box(x, 250, x + 55, 300, 11)
        p.box(x, 250, x + 55, 300, 15)
        p.line(x + 27, 250, x + 27, 300, 15)
        p.line(x, 275, x + 55, 275, 15)
    # The door and its knob.
    p.filled_box(275, 320, 325, 400, 6)
    p.box(275, 320, 325, 400, 0)
    for dx, dy in [(0, 0), (1, 0), (0, 1), (1, 1)]:
        p.point(314 + dx, 360 + dy, 14)
    # A fence on the right.
    for x in range(460, 621, 20):
        p.line(x, 365, x, 410, 15)
    p.line(455, 378, 625, 378, 15)
    p.line(455, 398, 625, 398, 15)
    # Flowers in the meadow.
    colours = [12, 13, 14, 15, 12, 14, 13]
    for i, x in enumerate(range(20, 640, 31)):
        if 170 <= x <= 430:
            continue
        y = 420 + (i * 7) % 15
        c = colours[i % len(colours)]
        p.point(x, y, c)
        for dx, dy in [(-1, 0), (1, 0), (0, -1), (0, 1)]:
            p.point(x + dx, y + dy, c)
        p.point(x, y + 2, 10)
    p.text(29, 31, 15, "Mein Haus im Grünen")
    p.write()


def regenbog():
    """A rainbow over green hills at dusk, mode 13 (320 x 200, 256 colours)."""
    p = Picture("REGENBOG.PXM", "06-21-1996", "20:45:00", "Regenbogen",
                "Ein Regenbogen über grünen Hügeln in der Abenddämmerung", " 13 ")
    # The sky darkens upwards in bands of the default palette.
    bands = [0, 176, 104, 107, 60, 64, 66, 68]
    for i, colour in enumerate(bands):
        p.filled_box(0, i * 25, 319, i * 25 + 24, colour)
    # Stars in the dark bands.
    for i in range(40):
        x = (i * 73 + 11) % 320
        y = (i * 37 + 5) % 60
        if 4 <= y <= 18 and 100 <= x <= 230:
            continue                        # keep the title clear
        p.point(x, y, 15 if i % 3 else 7)
    # The rainbow, outside in: each band lies between two circles of its colour
    # and is filled between them.
    centreX, centreY = 160, 215
    rainbow = [40, 42, 44, 47, 48, 52, 32, 34]
    radius = 156
    for colour in rainbow:
        inner = radius - 7
        p.circle(centreX, centreY, radius, colour)
        p.circle(centreX, centreY, inner, colour)
        top = centreY - round(radius * 5 / 6)
        innerTop = centreY - round(inner * 5 / 6)
        p.fill(centreX, (top + innerTop) // 2, colour)
        radius = inner
    # Two hills in front, the far one darker.
    p.circle(60, 260, 130, 120)
    p.fill(60, 199, 120)
    p.circle(270, 290, 150, 2)
    p.fill(270, 199, 2)
    # A pond on the near hill.
    p.circle(270, 190, 20, 53)
    p.fill(270, 190, 53)
    # A small tree on the far hill.
    p.filled_box(58, 140, 62, 160, 6)
    p.circle(60, 130, 12, 10)
    p.fill(60, 130, 10)
    # Birds and a frame around everything.
    for x, y in [(250, 40), (270, 52), (235, 58)]:
        p.line(x, y, x + 4, y + 3, 15)
        p.line(x + 4, y + 3, x + 8, y, 15)
    p.box(0, 0, 319, 199, 15)
    p.text(2, 16, 14, "Regenbogen")
    p.write()


def farben():
    """The 256 colours of mode 13 in a 16 x 16 grid, colour 0 top left."""
    p = Picture("FARBEN.PXM", "01-02-1997", "09:30:15", "Die 256 Farben",
                "Alle Farben des Modus 13, zeilenweise von 0 bis 255", " 13 ")
    for colour in range(256):
        x = (colour % 16) * 20
        y = 24 + (colour // 16) * 11
        p.filled_box(x, y, x + 19, y + 10, colour)
    p.line(0, 20, 319, 20, 15)
    p.text(1, 14, 15, "Die 256 Farben")
    p.write()


if __name__ == "__main__":
    haus()
    regenbog()
    farben()
