"""Writes the built-in skin's bitmaps: 8-bit palette BMP files, grey ramps
(the skin recolours them from the system colours by brightness) with
magenta (255, 0, 255) where an image is transparent; the button pictures
(the main and track button strips and the pan control's speakers) keep
their own colours.

    python3 makeskinart.py <folder>
"""
import math
import os
import struct
import sys

MAGENTA = 255


def palette():
    # Entries 0-254 grey by brightness, entry 255 magenta.
    p = [(i, i, i) for i in range(255)] + [(255, 0, 255)]
    return p


def write_bmp(path, width, height, pixel, pal=None):
    """pixel(x, y) gives a palette index; y = 0 is the top row.  The palette
    is the grey ramp unless one is given."""
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    bits = b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in (pal or palette()))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(pal)
    filehdr = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(filehdr + header + pal + bits)


def texture(seed, base, spread):
    def px(x, y):
        v = base + spread * math.sin((x * (3 + seed) + y * 5) * 0.21) * math.cos((y * (2 + seed) - x) * 0.13)
        return max(8, min(250, int(v)))
    return px


def groove(width, height, edge, vertical=False):
    def px(x, y):
        a, n = (y, height) if vertical else (x, width)
        b, m = (x, width) if vertical else (y, height)
        if a < edge or a >= n - edge:
            return MAGENTA if (b == 0 or b == m - 1) else 90
        return 40 + int(160 * abs(b - (m - 1) / 2.0) / max(1.0, m / 2.0))
    return px


def thumb(width, height, masked):
    def px(x, y):
        if masked and (x in (0, width - 1)) and (y in (0, height - 1)):
            return MAGENTA
        if y == height // 2:
            return 20
        return 230 - int(120 * y / height)
    return px


def pad(width, height):
    def px(x, y):
        if (x < 2 or x >= width - 2) and (y < 2 or y >= height - 2):
            return MAGENTA
        return 200 - (x * 3 + y) % 40
    return px


# ---- the button pictures ----
#
# The glyph strips are masked, not recoloured: their pictures keep their own
# colours.  Each picture is drawn on a canvas of one cell (None where it is
# transparent) with the small drawing vocabulary below; the rows of a strip
# are its states (normal, hot and, for the main buttons, disabled).

INK = (32, 32, 40)
WHITE = (250, 250, 250)
PAPER = (244, 244, 236)
GREY = (128, 128, 136)
LIGHT = (192, 192, 200)
BLUE = (40, 90, 200)
DARKBLUE = (20, 40, 120)
GREEN = (20, 150, 60)
RED = (210, 30, 30)
DARKRED = (120, 30, 30)
YELLOW = (240, 200, 60)
ORANGE = (230, 130, 20)
BROWN = (150, 100, 50)
# The transport's colours are muted (no channel more than 60 above another,
# also once a display of 256 colours has taken the nearest of its own) so
# that in the Tracks window only the waveforms and the record dot are of
# strong colours.
PLAYGREEN = (64, 96, 64)
SLATE = (32, 32, 64)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def put(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        """The rectangle of corners (x0, y0) and (x1, y1), both inside it."""
        x0, y0, x1, y1 = (int(round(v)) for v in (x0, y0, x1, y1))
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                on_edge = x in (x0, x1) or y in (y0, y1)
                if edge is not None and on_edge:
                    self.put(x, y, edge)
                elif fill is not None:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for d in range(width):
                self.put(x + (d if abs(y1 - y0) > abs(x1 - x0) else 0),
                         y + (d if abs(y1 - y0) <= abs(x1 - x0) else 0), c)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, edge if edge is not None and d > r - 1.0 else fill)

    def ring(self, cx, cy, r, c, width=1.5, gap=None):
        """A ring; gap: (from, to) angles in degrees left open."""
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x - cx, y - cy)
                if r - width < d <= r:
                    a = math.degrees(math.atan2(cy - y, x - cx)) % 360
                    if gap and gap[0] <= a <= gap[1]:
                        continue
                    self.put(x, y, c)

    def poly(self, points, fill, edge=None):
        n = len(points)
        for y in range(self.size):
            for x in range(self.size):
                inside = False
                for i in range(n):
                    (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                    if (ay > y + 0.5) != (by > y + 0.5):
                        if x + 0.5 < ax + (y + 0.5 - ay) * (bx - ax) / (by - ay):
                            inside = not inside
                if inside:
                    self.put(x, y, fill)
        if edge is not None:
            for i in range(n):
                (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                self.line(ax, ay, bx, by, edge)

    def text(self, x, y, letters, c, outline=None, bold=False):
        """Letters of the 5 x 7 font below, their top-left at (x, y)."""
        cells = []
        cx = x
        for ch in letters:
            rows = FONT[ch]
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "#":
                        cells.append((cx + rx, y + ry))
                        if bold:
                            cells.append((cx + rx + 1, y + ry))
            cx += len(rows[0]) + (2 if bold else 1)
        if outline is not None:
            for (px, py) in cells:
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        self.put(px + dx, py + dy, outline)
        for (px, py) in cells:
            self.put(px, py, c)


FONT = {
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "f": ["..##", ".#..", "####", ".#..", ".#..", ".#..", ".#.."],
    "x": ["....", "....", "#..#", ".##.", ".##.", "#..#", "#..#"],
    "?": [".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
}


def tri(c, x0, x1, cy, half, colour, right=True):
    """A filled triangle from x0 to x1 pointing right (or left)."""
    if right:
        c.poly([(x0, cy - half), (x1 + 1, cy + 0.5), (x0, cy + half + 1)], colour)
    else:
        c.poly([(x1 + 1, cy - half), (x0, cy + 0.5), (x1 + 1, cy + half + 1)], colour)


def page(c, x0, y0, x1, y1, fold=4):
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER)
    c.line(x0, y0, x1 - fold, y0, INK)
    c.line(x1 - fold, y0, x1, y0 + fold, INK)
    c.line(x1, y0 + fold, x1, y1, INK)
    c.line(x0, y1, x1, y1, INK)
    c.line(x0, y0, x0, y1, INK)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, INK)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, INK)


def disk(c, x0, y0, x1, y1):
    c.rect(x0, y0, x1, y1, fill=BLUE, edge=DARKBLUE)
    c.rect(x0 + 3, y0, x1 - 3, y0 + 4, fill=LIGHT, edge=DARKBLUE)
    c.rect(x1 - 5, y0 + 1, x1 - 4, y0 + 3, fill=DARKBLUE)
    c.rect(x0 + 2, y1 - 5, x1 - 2, y1, fill=WHITE, edge=DARKBLUE)


def arrow_curve(c, right):
    """Undo (pointing left) or redo (pointing right): a bent arrow."""
    pts = []
    for i in range(0, 181, 10):
        a = math.radians(i)
        pts.append((9 + 5 * math.cos(a), 10 - 4 * math.sin(a)))
    for (x, y) in pts:
        c.put(x if right else 17 - x, y, BLUE)
        c.put(x if right else 17 - x, y + 1, BLUE)
    head = [(12, 10), (17, 10), (14.5, 14)] if right else [(1, 10), (6, 10), (3.5, 14)]
    c.poly(head, BLUE)


def clock(c, cx, cy, r):
    c.disc(cx, cy, r, WHITE, INK)
    c.line(cx, cy, cx, cy - r + 2, INK)
    c.line(cx, cy, cx + r - 3, cy, INK)


def waveform(c, x0, x1, cy, amp, colour):
    prev = None
    for x in range(x0, x1 + 1):
        y = cy - amp * math.sin((x - x0) * 1.3) * math.sin((x - x0 + 1) * 0.35)
        if prev is not None:
            c.line(x - 1, prev, x, y, colour)
        prev = y


def speaker(c, x, y, colour, scale=1):
    s = scale
    c.rect(x, y + 2 * s, x + 2 * s, y + 5 * s, fill=colour)
    c.poly([(x + 2 * s, y + 2 * s), (x + 5 * s, y), (x + 5 * s, y + 8 * s), (x + 2 * s, y + 6 * s)], colour)


def generic(c, index):
    """An image no button names: a rounded tile with the number's bits."""
    c.rect(4, 4, 13, 13, fill=LIGHT, edge=GREY)
    for bit in range(7):
        if index >> bit & 1:
            c.put(6 + (bit % 3) * 3 - (0 if bit < 6 else -1), 6 + (bit // 3) * 3, INK)


def main_picture(index, c):
    """The main buttons' picture of the index (18 x 18)."""
    if index == 0:                                   # New: a blank page
        page(c, 4, 2, 13, 15)
    elif index == 1:                                 # Open: a folder
        c.poly([(1, 4), (6, 4), (7, 6), (14, 6), (14, 14), (1, 14)], YELLOW, BROWN)
        c.poly([(3, 8), (17, 8), (14, 14), (1, 14)], (250, 220, 110), BROWN)
    elif index == 2:                                 # Save: a disk
        disk(c, 2, 2, 15, 15)
    elif index == 3:                                 # Save As: a disk and a pencil
        disk(c, 1, 1, 12, 12)
        c.line(9, 16, 16, 9, ORANGE, 2)
        c.put(8, 16, INK)
        c.put(9, 17, INK)
    elif index == 4:                                 # Render As: a disk and a wave
        disk(c, 1, 1, 12, 12)
        waveform(c, 8, 17, 14, 3, GREEN)
    elif index == 7:                                 # Properties: a sheet of lines
        page(c, 3, 2, 14, 15, fold=0)
        for y in (5, 8, 11):
            c.line(5, y, 7, y, BLUE)
            c.line(9, y, 12, y, GREY)
    elif index == 9:                                 # Help: a question mark
        c.disc(8.5, 8.5, 7.5, BLUE)
        c.text(6, 5, "?", WHITE)
    elif index in (11, 12):                          # Undo, Redo
        arrow_curve(c, index == 12)
    elif index == 14:                                # Cut: scissors
        c.line(5, 2, 11, 11, GREY, 2)
        c.line(12, 2, 6, 11, GREY, 2)
        c.ring(5, 13, 3, RED, 1.5)
        c.ring(12, 13, 3, RED, 1.5)
    elif index == 15:                                # Copy: two pages
        page(c, 2, 1, 10, 11, fold=3)
        page(c, 7, 6, 15, 16, fold=3)
    elif index == 16:                                # Paste: a clipboard
        c.rect(2, 3, 14, 16, fill=BROWN, edge=INK)
        c.rect(4, 5, 12, 14, fill=PAPER)
        c.rect(6, 1, 10, 4, fill=GREY, edge=INK)
        for y in (8, 10, 12):
            c.line(5, y, 11, y, GREY)
    elif index == 17:                                # Delete: a red cross
        c.line(3, 3, 14, 14, RED, 3)
        c.line(14, 3, 3, 14, RED, 3)
    elif index == 19:                                # Trim/Crop: crop marks
        c.line(5, 1, 5, 12, INK, 2)
        c.line(1, 5, 12, 5, INK, 2)
        c.line(12, 5, 12, 16, INK, 2)
        c.line(5, 12, 16, 12, INK, 2)
    elif index == 20:                                # Lock: a padlock
        c.ring(8.5, 7, 4.5, GREY, 2, gap=(181, 359))
        c.rect(3, 7, 14, 15, fill=YELLOW, edge=BROWN)
        c.rect(8, 10, 9, 12, fill=INK)
    elif index == 21:                                # New Audio Track: a wave and a plus
        c.rect(1, 5, 16, 13, fill=WHITE, edge=GREY)
        waveform(c, 2, 11, 9, 3, GREEN)
        c.text(12, 0, "+", BLUE)
    elif index == 25:                                # Play and record at once
        tri(c, 2, 9, 8, 5, GREEN)
        c.disc(13, 12, 3.5, RED)
    elif index == 27:                                # Open in the sound editor
        c.rect(1, 2, 16, 15, fill=WHITE, edge=INK)
        c.rect(1, 2, 16, 4, fill=BLUE)
        waveform(c, 3, 14, 10, 4, GREEN)
    elif index == 28:                                # Automatic crossfades
        c.line(1, 14, 16, 3, BLUE, 2)
        c.line(1, 3, 16, 14, RED, 2)
    elif index == 29:                                # Snapping: a magnet
        c.ring(8.5, 8, 6, RED, 3, gap=(0, 180))
        c.rect(2, 3, 5, 8, fill=RED)
        c.rect(12, 3, 15, 8, fill=RED)
        c.rect(2, 1, 5, 3, fill=LIGHT)
        c.rect(12, 1, 15, 3, fill=LIGHT)
    elif index == 30:                                # Ripple: blocks pushed right
        c.rect(1, 5, 5, 12, fill=BLUE)
        c.rect(7, 5, 10, 12, fill=BLUE)
        c.line(11, 8, 16, 8, INK, 2)
        c.poly([(14, 5), (17, 8.5), (14, 12)], INK)
    elif index == 32:                                # Normal edit tool: an arrow
        c.poly([(4, 1), (4, 14), (7, 11), (10, 16), (12, 15), (9, 10), (13, 10)], WHITE, INK)
    elif index == 33:                                # Envelope edit tool
        pts = [(1, 12), (6, 5), (11, 9), (16, 3)]
        for (a, b) in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], BLUE)
        for (x, y) in pts:
            c.rect(x - 1, y - 1, x + 1, y + 1, fill=WHITE, edge=INK)
    elif index == 34:                                # Selection edit tool: a marquee
        for i in range(2, 16):
            if i % 3 != 2:
                for (x, y) in ((i, 3), (i, 14), (2, i), (15, i)):
                    c.put(x, y, INK)
        c.rect(5, 6, 12, 11, fill=(170, 200, 250))
    elif index == 35:                                # Zoom edit tool: a magnifier
        c.disc(7, 7, 5, (200, 225, 250), INK)
        c.line(10, 11, 15, 16, BROWN, 3)
    elif index in (38, 39):                          # Loop
        c.ring(8.5, 8.5, 6.5, PLAYGREEN if index == 38 else SLATE, 2, gap=(10, 60))
        c.poly([(12, 1), (17, 5), (11, 7)], PLAYGREEN if index == 38 else SLATE)
    elif index == 40:                                # Record: a red dot
        c.disc(8.5, 8.5, 5, RED, DARKRED)
    elif index == 42:                                # Play from start
        c.rect(2, 4, 3, 13, fill=PLAYGREEN)
        tri(c, 6, 14, 8, 5, PLAYGREEN)
    elif index == 43:                                # Play
        tri(c, 5, 13, 8, 5, PLAYGREEN)
    elif index == 44:                                # Pause
        c.rect(4, 4, 6, 13, fill=SLATE)
        c.rect(11, 4, 13, 13, fill=SLATE)
    elif index == 45:                                # Stop
        c.rect(4, 4, 13, 13, fill=SLATE)
    elif index == 46:                                # Go to start
        c.rect(3, 4, 4, 13, fill=SLATE)
        tri(c, 5, 13, 8, 5, SLATE, right=False)
    elif index == 47:                                # Skip backward
        tri(c, 1, 8, 8, 5, SLATE, right=False)
        tri(c, 9, 16, 8, 5, SLATE, right=False)
    elif index == 48:                                # Skip forward
        tri(c, 1, 8, 8, 5, SLATE)
        tri(c, 9, 16, 8, 5, SLATE)
    elif index == 49:                                # Go to end
        tri(c, 4, 12, 8, 5, SLATE)
        c.rect(13, 4, 14, 13, fill=SLATE)
    elif index in (51, 52):                          # Volume and pan envelopes
        colour = BLUE if index == 51 else RED
        pts = [(1, 4), (8, 4), (16, 14)] if index == 51 else [(1, 9), (5, 3), (11, 14), (16, 9)]
        for (a, b) in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], colour, 2)
    elif index in (64, 65):                          # Mute, muted
        c.text(4, 5, "M", WHITE if index == 65 else INK, outline=INK if index == 65 else None, bold=False)
        if index == 65:
            c.rect(1, 15, 16, 16, fill=ORANGE)
    elif index in (66, 67):                          # Solo, soloed
        c.text(6, 5, "S", WHITE if index == 67 else INK, outline=INK if index == 67 else None)
        if index == 67:
            c.rect(1, 15, 16, 16, fill=GREEN)
    elif index in (70, 71):                          # Shift a plug-in left or right
        c.line(3, 8, 14, 8, INK, 2)
        if index == 70:
            c.poly([(1, 8.5), (6, 3), (6, 14)], INK)
        else:
            c.poly([(17, 8.5), (12, 3), (12, 14)], INK)
    elif index in (74, 75):                          # Pin: head, needle; pinned upright
        def p(x, y, colour):
            c.put(y, x, colour) if index == 75 else c.put(x, y, colour)
        for x in range(3, 9):
            for y in range(5, 13):
                p(x, y, RED)
        for y in range(3, 15):
            p(9, y, INK)
        for x in range(10, 16):
            p(x, 8, GREY)
            p(x, 9, GREY)
    elif index == 76:                                # Stereo: two rings
        c.ring(6, 9, 4.5, BLUE, 1.5)
        c.ring(11, 9, 4.5, BLUE, 1.5)
    elif index == 77:                                # Mono: one ring
        c.ring(8.5, 9, 4.5, BLUE, 1.5)
    elif index in (80, 82):                          # Generate, chase time code
        clock(c, 7, 8, 6)
        if index == 80:
            c.line(12, 14, 17, 14, GREEN, 2)
            c.poly([(15, 11), (17.5, 14.5), (15, 17)], GREEN)
        else:
            c.line(11, 14, 16, 14, ORANGE, 2)
            c.poly([(13, 11), (10.5, 14.5), (13, 17)], ORANGE)
    elif index == 81:                                # Generate MIDI clock: a socket
        c.disc(8.5, 8.5, 7, INK)
        c.disc(8.5, 8.5, 5.5, GREY)
        for a in (0, 45, 90, 135, 180):
            c.put(8.5 + 3.5 * math.cos(math.radians(a + 180)), 8.5 - 3.5 * math.sin(math.radians(a + 180)) * -1,
                  WHITE)
        c.rect(8, 12, 9, 13, fill=INK)
    elif index == 85:                                # Insert an assignable effect
        c.text(1, 5, "fx", GREEN)
        c.text(12, 0, "+", BLUE)
    elif index == 86:                                # What's This help: arrow and mark
        c.poly([(1, 1), (1, 12), (4, 9), (6, 13), (8, 12), (6, 8), (9, 8)], WHITE, INK)
        c.text(11, 8, "?", BLUE)
    else:
        generic(c, index)


def track_picture(index, c):
    """The track buttons' picture of the index (16 x 16)."""
    if index in (0, 1):                              # Mute, muted
        c.text(5, 4, "M", WHITE if index else INK, outline=INK if index else None, bold=True)
    elif index in (2, 3):                            # Solo, soloed
        c.text(5, 4, "S", WHITE if index == 3 else INK, outline=INK if index == 3 else None, bold=True)
    elif index == 4:                                 # Arm: a dim red dot
        c.disc(7.5, 7.5, 4.5, (192, 96, 64), (96, 32, 32))
    elif index == 5:                                 # Armed: a bright red dot in a white ring
        c.disc(7.5, 7.5, 6, WHITE, INK)
        c.disc(7.5, 7.5, 4.2, (255, 30, 30))
        c.put(6, 5, WHITE)
    elif index in (6, 7):                            # Composite, composite set
        c.rect(2, 2, 10, 10, fill=LIGHT if index == 6 else ORANGE, edge=INK)
        c.rect(5, 5, 13, 13, fill=WHITE if index == 6 else YELLOW, edge=INK)
    elif index == 10:                                # Surround pan: a pad with its point
        c.ring(7.5, 7.5, 6, INK, 1.2)
        c.line(7.5, 2, 7.5, 13, GREY)
        c.line(2, 7.5, 13, 7.5, GREY)
        c.disc(10, 5, 1.8, RED)
    elif index == 12:                                # Stereo input
        c.ring(5.5, 7.5, 3.5, INK, 1.3)
        c.ring(10, 7.5, 3.5, INK, 1.3)
    elif index == 13:                                # Right input
        c.text(5, 4, "R", INK)
    elif index == 28:                                # Left input
        c.text(5, 4, "L", INK)
    elif index in (16, 17):                          # Track FX, with plug-ins
        c.text(3, 4, "fx", GREEN if index == 17 else INK, outline=INK if index == 17 else None)
    elif index == 18:                                # Motion: a frame and its arrows
        c.rect(4, 4, 11, 11, edge=INK)
        c.line(7.5, 0, 7.5, 3, BLUE)
        c.line(7.5, 12, 7.5, 15, BLUE)
        c.line(0, 7.5, 3, 7.5, BLUE)
        c.line(12, 7.5, 15, 7.5, BLUE)
    elif index in (19, 22):                          # Minimise
        c.rect(3, 11, 12, 12, fill=INK)
    elif index in (20, 23):                          # Maximise
        c.rect(3, 3, 12, 12, edge=INK)
        c.rect(3, 4, 12, 4, fill=INK)
    elif index == 21:                                # Restore
        c.rect(5, 2, 13, 9, edge=INK)
        c.rect(2, 6, 10, 13, fill=WHITE, edge=INK)
    elif index == 24:                                # Collapsed: points right
        c.poly([(5, 3), (11, 8), (5, 13)], INK)
    elif index == 25:                                # Expanded, a drop-down: points down
        c.poly([(3, 5), (13, 5), (8, 11)], INK)
    elif index == 26:                                # Output device: a speaker
        speaker(c, 2, 3, INK, scale=1.2)
        c.ring(8, 8, 4, INK, 1, gap=(60, 300))
        c.ring(8, 8, 6.5, INK, 1, gap=(60, 300))
    else:
        c.rect(3, 3, 12, 12, fill=LIGHT, edge=GREY)
        for bit in range(5):
            if index >> bit & 1:
                c.put(5 + (bit % 3) * 3, 6 + (bit // 3) * 3, INK)


def speaker_picture(index, c):
    """The pan control's speakers (25 x 25): 0 a speaker, 1 muted, 2 the
    active one, 3 the low-frequency one; 4 to 7 the same, lit."""
    kind = index % 4
    colour = (90, 90, 100) if index < 4 else BLUE
    if kind == 3:
        c.rect(4, 4, 20, 20, fill=colour, edge=INK)
        c.disc(12, 12, 5.5, (60, 60, 60), INK)
        c.disc(12, 12, 2, LIGHT)
        return
    c.rect(4, 9, 8, 15, fill=colour, edge=INK)
    c.poly([(8, 9), (14, 4), (14, 20), (8, 15)], colour, INK)
    if kind == 1:
        c.line(16, 8, 22, 16, RED, 2)
        c.line(22, 8, 16, 16, RED, 2)
    elif kind == 2:
        c.ring(12, 12, 6, GREEN, 1.5, gap=(60, 300))
        c.ring(12, 12, 9.5, GREEN, 1.5, gap=(60, 300))
    else:
        c.ring(12, 12, 6, GREY, 1.2, gap=(60, 300))


def hot(colour):
    """The hot state: a little brighter."""
    return tuple(min(255, int(v * 0.8 + 60)) for v in colour)


def strip(count, size, states, draw):
    """A strip of count pictures of size, one row per state ("normal",
    "hot", "disabled"): (width, height, rows of RGB or None)."""
    rows = []
    for state in states:
        band = [[None] * (count * size) for _ in range(size)]
        for index in range(count):
            c = Canvas(size)
            draw(index, c)
            for y in range(size):
                for x in range(size):
                    v = c.px[y][x]
                    if v is None:
                        continue
                    if state == "hot":
                        v = hot(v)
                    elif state == "disabled":
                        v = (128, 128, 128)
                        # The raised look of a disabled picture: a light
                        # shadow down and right where the picture is not.
                        if x + 1 < size and y + 1 < size and c.px[y + 1][x + 1] is None:
                            band[y + 1][index * size + x + 1] = (255, 255, 255)
                    band[y][index * size + x] = v
        rows.extend(band)
    return count * size, size * len(states), rows


def write_colour_bmp(path, width, height, rows):
    """An 8-bit BMP of the colours used (magenta, index 255, transparent)."""
    colours = sorted({v for row in rows for v in row if v is not None})
    if len(colours) > 255:
        raise SystemExit("%s: %d colours, at most 255" % (path, len(colours)))
    index = {v: i for i, v in enumerate(colours)}
    pal = colours + [(0, 0, 0)] * (255 - len(colours)) + [(255, 0, 255)]

    def pixel(x, y):
        v = rows[y][x]
        return MAGENTA if v is None else index[v]
    write_bmp(path, width, height, pixel, pal)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = {}
    for i, n in enumerate(range(140, 168)):
        kind = (n - 140) % 4
        if kind == 3:
            images[n] = (48, 20, pad(48, 20))
        else:
            images[n] = (64, 64, texture(i % 5, 150 + 20 * kind, 40))
    images[793] = (64, 64, texture(7, 140, 30))
    images[786] = (64, 64, texture(3, 170, 25))
    images[130] = (64, 8, groove(64, 8, 3))
    images[131] = (64, 8, groove(64, 8, 3))
    images[134] = (64, 8, groove(64, 8, 3))
    images[132] = (8, 64, groove(8, 64, 3, vertical=True))
    images[133] = (10, 64, groove(10, 64, 3, vertical=True))
    for n in (110, 113, 114):
        images[n] = (16, 28, thumb(16, 28, False))
    for n in (111, 112):
        images[n] = (28, 16, thumb(28, 16, False))
    for n in (115, 116, 117, 121, 787, 788):
        images[n] = (16, 28, thumb(16, 28, True))
    for n, (w, h, px) in sorted(images.items()):
        write_bmp(os.path.join(out, "skin%d.bmp" % n), w, h, px)
    strips = {
        91: strip(88, 18, ("normal", "hot", "disabled"), main_picture),
        93: strip(32, 16, ("normal", "hot"), track_picture),
        784: strip(8, 25, ("normal",), speaker_picture),
    }
    for n, (w, h, rows) in sorted(strips.items()):
        write_colour_bmp(os.path.join(out, "skin%d.bmp" % n), w, h, rows)


main()
