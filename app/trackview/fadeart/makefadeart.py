#!/usr/bin/env python3
"""Writes the pictures of the fade-type menu: fade450.bmp .. fade464.bmp.

450-458 show a crossfade (the fade-out of the first event falling, the
fade-in of the second rising) for the curve pairs of commands 41250-41258;
459-461 a fade-in and 462-464 a fade-out, linear, fast and slow.  Each is a
24-bit bitmap of 36 x 18 pixels: white, a grey base line, the curves in
dark blue and red."""
import struct

W, H = 36, 18
LINEAR, FAST, SLOW = 1, 2, -2
PAIRS = [(1, 1), (1, 2), (1, -2), (2, 1), (2, 2), (2, -2), (-2, 1), (-2, 2), (-2, -2)]


def rising(curve, f):
    """Level of a fade-in at fraction f (0 silent, 1 full)."""
    if curve == FAST:
        return 1 - (1 - f) ** 2
    if curve == SLOW:
        return f * f
    return f


def falling(curve, f):
    """Level of a fade-out at fraction f."""
    if curve == FAST:
        return (1 - f) ** 2
    if curve == SLOW:
        return 1 - f * f
    return 1 - f


def picture(curves):
    pixels = [[(255, 255, 255)] * W for _ in range(H)]
    for x in range(W):
        pixels[H - 2][x] = (128, 128, 128)
    for level, colour in curves:
        last = None
        for x in range(2, W - 2):
            f = (x - 2) / (W - 5)
            y = int(round((H - 3) - level(f) * (H - 5)))
            lo, hi = (y, y) if last is None else (min(y, last), max(y, last))
            for yy in range(lo, hi + 1):
                pixels[yy][x] = colour
            last = y
    return pixels


def write(path, pixels):
    row = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for r, g, b in pixels[y]:
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


BLUE, RED = (0, 0, 160), (192, 0, 0)
for k, (cin, cout) in enumerate(PAIRS):
    write('fade%d.bmp' % (450 + k),
          picture([(lambda f, c=cout: falling(c, f), BLUE), (lambda f, c=cin: rising(c, f), RED)]))
for k, c in enumerate((LINEAR, FAST, SLOW)):
    write('fade%d.bmp' % (459 + k), picture([(lambda f, c=c: rising(c, f), RED)]))
    write('fade%d.bmp' % (462 + k), picture([(lambda f, c=c: falling(c, f), BLUE)]))
