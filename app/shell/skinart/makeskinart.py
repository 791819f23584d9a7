"""Writes the built-in skin's bitmaps: 8-bit palette BMP files, grey ramps
(the skin recolours them from the system colours by brightness) with
magenta (255, 0, 255) where an image is transparent.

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


def write_bmp(path, width, height, pixel):
    """pixel(x, y) gives a palette index; y = 0 is the top row."""
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    bits = b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette())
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


def glyph_strip(count, size, rows):
    def px(x, y):
        cell, row = x // size, y // size
        gx, gy = x % size, y % size
        c = size / 2.0 - 0.5
        inside = (gx - c) ** 2 + (gy - c) ** 2 <= (size * (0.2 + 0.02 * (cell % 8))) ** 2
        shape = inside or (cell % 3 == 0 and abs(gx - gy) <= 1)
        if not shape:
            return MAGENTA
        return (30, 120, 170)[row % 3]
    return count * size, size * rows, px


def _tri(gx, gy, size, right=True):
    # A triangle pointing right (or left) in the middle of the cell.
    m = size / 2.0
    x = gx - 5 if right else size - 1 - gx - 5
    return 0 <= x <= 8 and abs(gy - m + 0.5) <= (8 - x) * 0.55 + 0.3


def _bar(gx, gy, left, width, top=4, bottom=13):
    return left <= gx < left + width and top <= gy <= bottom


# The pictures of the toolbar buttons that a user tells apart at a glance
# (the transport and the pin); every other button gets a plain mark.
def _transport(image, gx, gy, size):
    c = size / 2.0 - 0.5
    if image == 43:                      # play
        return _tri(gx, gy, size)
    if image == 45:                      # stop
        return 4 <= gx <= 13 and 4 <= gy <= 13
    if image == 44:                      # pause
        return _bar(gx, gy, 4, 3) or _bar(gx, gy, 11, 3)
    if image == 40:                      # record
        return (gx - c) ** 2 + (gy - c) ** 2 <= 20
    if image == 42:                      # play from start
        return _bar(gx, gy, 2, 2) or _tri(gx + 1, gy, size)
    if image == 46:                      # go to start
        return _bar(gx, gy, 3, 2) or _tri(gx - 1, gy, size, right=False)
    if image == 49:                      # go to end
        return _bar(gx, gy, 13, 2) or _tri(gx + 1, gy, size)
    if image in (47, 48):                # skip backward, forward: two triangles
        half = gx * 2 if image == 48 else (size - 1 - gx) * 2
        return _tri(half % size, gy, size) and gx not in (8, 9)
    if image in (38, 39):                # loop: a ring with a gap
        d = (gx - c) ** 2 + (gy - c) ** 2
        return 16 <= d <= 36 and not (gx > c and abs(gy - c) < 1.5)
    if image in (74, 75):                # pin: head, needle; pinned stands upright
        if image == 75:
            gx, gy = gy, gx
        return (3 <= gx <= 8 and 5 <= gy <= 12) or (gx == 9 and 3 <= gy <= 14) or (10 <= gx <= 15 and gy in (8, 9))
    return None


def main_glyphs(count, size, rows):
    def px(x, y):
        cell, row = x // size, y // size
        gx, gy = x % size, y % size
        shape = _transport(cell, gx, gy, size)
        if shape is None:
            c = size / 2.0 - 0.5
            shape = (gx - c) ** 2 + (gy - c) ** 2 <= (size * (0.2 + 0.02 * (cell % 8))) ** 2 or \
                (cell % 3 == 0 and abs(gx - gy) <= 1)
        if not shape:
            return MAGENTA
        return (30, 120, 170)[row % 3]
    return count * size, size * rows, px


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
    w, h, px = main_glyphs(88, 18, 3)
    images[91] = (w, h, px)
    w, h, px = glyph_strip(12, 16, 2)
    images[93] = (w, h, px)
    w, h, px = glyph_strip(8, 25, 1)
    images[784] = (w, h, px)
    for n, (w, h, px) in sorted(images.items()):
        write_bmp(os.path.join(out, "skin%d.bmp" % n), w, h, px)


main()
