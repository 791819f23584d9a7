"""Writes the control library's pictures: the pointing-hand cursor (105),
the hand with a plus (106), the spinner's arrows (bitmap 100, a 16-colour
bitmap whose palette entries the library replaces by the system colours)
and the logo's normal and highlighted images (bitmaps 113 and 114, grey
levels the logo recolours from the button colours).

    python3 makecorvart.py <folder>
"""
import math
import os
import struct
import sys

# ---- cursors: 32 x 32, black outline, white inside ----

HAND = [
    "....##..........",
    "...#..#.........",
    "...#..#.........",
    "...#..#.........",
    "...#..###.......",
    "...#..#..###....",
    "...#..#..#..##..",
    ".###..#..#..#.#.",
    "#..#..#..#..#..#",
    "#..#........#..#",
    "#..#...........#",
    "#..............#",
    ".#.............#",
    ".#.............#",
    "..#...........#.",
    "..#...........#.",
    "...#.........#..",
    "...#.........#..",
    "....#########...",
]


def hand_cells(plus):
    """(outline, inside) cell sets of the hand, the fingertip at (4, 0)."""
    outline, inside = set(), set()
    for y, row in enumerate(HAND):
        xs = [x for x, ch in enumerate(row) if ch == "#"]
        for x in xs:
            outline.add((x, y))
        if xs:
            for x in range(xs[0], xs[-1] + 1):
                if (x, y) not in outline and inside_hand(x, y):
                    inside.add((x, y))
    if plus:
        for d in range(-3, 4):
            for (x, y) in ((20 + d, 22), (20, 22 + d)):
                outline.add((x, y))
        for d in range(-4, 5):
            for (x, y) in ((20 + d, 21), (20 + d, 23), (19, 22 + d), (21, 22 + d)):
                if (x, y) not in outline:
                    inside.add((x, y))
    return outline, inside


def inside_hand(x, y):
    # A cell lies inside when an outline cell is found both left and right
    # of it on its row and above it in its column.
    row = HAND[y]
    left = "#" in row[:x]
    right = "#" in row[x + 1:]
    above = any(HAND[j][x] == "#" for j in range(0, y) if x < len(HAND[j]))
    return left and right and above


def write_cursor(path, hotspot, plus):
    size = 32
    outline, inside = hand_cells(plus)
    xor_rows, and_rows = [], []
    for y in range(size - 1, -1, -1):  # bottom-up
        xor_bits, and_bits = 0, 0
        for x in range(size):
            bit = 1 << (31 - x)
            if (x, y) in outline:
                pass                      # black: AND 0, XOR 0
            elif (x, y) in inside:
                xor_bits |= bit           # white: AND 0, XOR 1
            else:
                and_bits |= bit           # transparent: AND 1, XOR 0
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


# ---- bitmaps ----

def write_bmp(path, width, height, bits, palette, pixel):
    """pixel(x, y) gives a palette index; y = 0 is the top row."""
    per_byte = 8 // bits
    stride = ((width * bits + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            if bits == 8:
                row[x] = v
            else:
                shift = (per_byte - 1 - x % per_byte) * bits
                row[x // per_byte] |= v << shift
        rows.append(bytes(row))
    data = b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    offset = 14 + len(header) + len(pal)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + header + pal + data)


# The 16 entries of the spinner's arrows: the library replaces 0 (button
# text), 7 (button face), 8 (shadow), 15 (highlight), 11 (window) and 10
# (window frame) by the system's colours.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]
TEXT, FACE, SHADOW, HIGHLIGHT = 0, 7, 8, 15


def arrows():
    """Four 8 x 5 quarters: enabled (left) and disabled (right), the up
    arrow above, the down arrow below."""
    qw, qh = 8, 5

    def up(x, y):
        # A triangle 7 wide at its base (row 3), 1 wide at its tip (row 0).
        return 0 <= y <= 3 and abs(x - 3) <= y

    def shape(gx, gy, down):
        return 0 <= gx < qw and 0 <= gy < qh and up(gx, 3 - gy if down else gy)

    def pixel(x, y):
        qx, qy = x // qw, y // qh
        gx, gy = x % qw, y % qh
        down = qy == 1                          # the lower half points down
        if qx == 0:
            return TEXT if shape(gx, gy, down) else FACE
        if shape(gx, gy, down):
            return SHADOW
        # The disabled arrow's embossed edge: highlight one pixel down and right.
        return HIGHLIGHT if shape(gx - 1, gy - 1, down) else FACE
    return 2 * qw, 2 * qh, pixel


def logo(highlighted):
    """A 48 x 48 grey emblem: a rounded tile holding a waveform and an
    equaliser curve; the highlighted one is lighter with a brighter wave."""
    size = 48
    grey = [(i, i, i) for i in range(256)]
    c = size / 2.0 - 0.5

    def pixel(x, y):
        # Rounded tile with a bevel.
        r = 6
        dx = max(r - x, 0, x - (size - 1 - r))
        dy = max(r - y, 0, y - (size - 1 - r))
        if dx * dx + dy * dy > r * r:
            return 192                              # the button face behind it
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 2:
            return 255 if (x < size - 2 and y < size - 2 and (x < 2 or y < 2)) else 64
        base = 150 if highlighted else 128
        # The waveform across the middle.
        t = (x - 4) / (size - 8.0)
        amp = 13 * math.sin(t * math.pi) * (0.55 + 0.45 * math.sin(t * 23))
        wave = abs(y - c) <= abs(amp) and 5 <= x <= size - 6
        # The equaliser curve over it.
        curve = c - 9 * math.tanh((x - c) / 6.0)
        on_curve = abs(y - curve) <= 1.0 and 4 <= x <= size - 5
        if on_curve:
            return 255 if highlighted else 230
        if wave:
            return 40 if not highlighted else 20
        shade = base + int(30 * (1 - y / float(size)))
        return min(250, shade)
    return size, size, grey, pixel


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_cursor(os.path.join(out, "cursor105.cur"), (4, 0), plus=False)
    write_cursor(os.path.join(out, "cursor106.cur"), (4, 0), plus=True)
    w, h, px = arrows()
    write_bmp(os.path.join(out, "arrows100.bmp"), w, h, 4, VGA, px)
    for n, lit in ((113, False), (114, True)):
        w, h, pal, px = logo(lit)
        write_bmp(os.path.join(out, "logo%d.bmp" % n), w, h, 8, pal, px)


main()
