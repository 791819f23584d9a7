"""Writes the pictures of the splash window and the About box: 8-bit
palette BMP files, a deep blue ground with the program's waveform mark.

    python3 makesplashart.py <folder>

splash236.bmp and about816.bmp carry a smooth ramp of their own colours for
displays of more than 256 colours; splash235.bmp and about817.bmp use only
colours of a 6 x 6 x 6 colour cube, which a 256-colour display shows
without dithering.
"""
import math
import os
import struct
import sys


def ramp_palette():
    # 0-199 the ground from deep blue to violet, 200-254 the mark from
    # teal to white, 255 white.
    p = []
    for i in range(200):
        t = i / 199.0
        p.append((int(18 + 60 * t), int(24 + 20 * t), int(70 + 110 * t)))
    for i in range(55):
        t = i / 54.0
        p.append((int(40 + 215 * t), int(190 + 65 * t), int(200 + 55 * t)))
    p.append((255, 255, 255))
    return p


def cube_palette():
    p = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    return p + [(0, 0, 0)] * (256 - len(p))


def nearest(palette, colour):
    best, index = None, 0
    for i, c in enumerate(palette[:216]):
        d = sum((a - b) ** 2 for a, b in zip(c, colour))
        if best is None or d < best:
            best, index = d, i
    return index


def write_bmp(path, width, height, palette, pixel):
    """pixel(x, y) gives a palette index; y = 0 is the top row."""
    stride = (width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytes(pixel(x, y) for x in range(width))
        rows.append(row + b"\0" * (stride - width))
    bits = b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(pal)
    filehdr = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(filehdr + header + pal + bits)


def mark(width, height, cx, cy, scale):
    """The waveform mark: how strongly (0..1) the point lies on it."""
    def at(x, y):
        u = (x - cx) / scale
        if abs(u) > 1.0:
            return 0.0
        envelope = math.cos(u * math.pi / 2) ** 2
        wave = envelope * math.sin(u * 9.0 * math.pi) * 0.8
        v = (y - cy) / scale
        d = abs(v - wave)
        return max(0.0, 1.0 - d * scale / 2.5)
    return at


def picture(width, height, cx, cy, scale, palette, cube):
    on = mark(width, height, cx, cy, scale)
    ramp = ramp_palette()
    cache = {}

    def pixel(x, y):
        t = (x / max(1, width - 1)) * 0.6 + (y / max(1, height - 1)) * 0.4
        m = on(x, y)
        index = 200 + int(m * 54) if m > 0.05 else int(t * 199)
        if not cube:
            return index
        if index not in cache:
            cache[index] = nearest(palette, ramp[index])
        return cache[index]
    return pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    ramp, cube = ramp_palette(), cube_palette()
    for name, palette, is_cube in (("236", ramp, False), ("235", cube, True)):
        write_bmp(os.path.join(out, "splash%s.bmp" % name), 360, 200, palette,
                  picture(360, 200, 180, 80, 120, palette, is_cube))
    for name, palette, is_cube in (("816", ramp, False), ("817", cube, True)):
        write_bmp(os.path.join(out, "about%s.bmp" % name), 48, 48, palette,
                  picture(48, 48, 24, 24, 22, palette, is_cube))


if __name__ == "__main__":
    main()
