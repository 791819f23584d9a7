#!/usr/bin/env python3
"""Draws the tip-of-the-day picture (bitmap 401): a light bulb with an
exclamation mark on a pedestal, on a key-coloured background.  Writes a
48x48 24-bit BMP; run it again after changing the drawing."""
import struct

W = H = 48
KEY = (0, 128, 128)
GLASS = (255, 236, 96)
GLASS_EDGE = (176, 140, 0)
SCREW = (150, 150, 150)
SCREW_DARK = (96, 96, 96)
PEDESTAL = (72, 72, 88)
PEDESTAL_TOP = (120, 120, 140)
MARK = (32, 32, 32)

px = [[KEY for _ in range(W)] for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


# Glass: a circle centred at (24, 16), radius 12, with a darker rim.
for y in range(H):
    for x in range(W):
        d2 = (x - 23.5) ** 2 + (y - 15.5) ** 2
        if d2 <= 12.5 ** 2:
            put(x, y, GLASS_EDGE if d2 > 11.0 ** 2 else GLASS)
# Neck of the glass down to the screw.
for y in range(26, 30):
    for x in range(18, 30):
        put(x, y, GLASS_EDGE if x in (18, 29) else GLASS)
# Screw base with threads.
for y in range(30, 37):
    for x in range(19, 29):
        put(x, y, SCREW_DARK if y % 2 == 0 else SCREW)
# Pedestal: a trapezoid below the screw.
for y in range(37, 46):
    half = 7 + (y - 37)
    for x in range(24 - half, 24 + half):
        put(x, y, PEDESTAL_TOP if y == 37 else PEDESTAL)
# Exclamation mark inside the glass.
for y in range(7, 19):
    for x in range(22, 26):
        put(x, y, MARK)
for y in range(21, 25):
    for x in range(22, 26):
        put(x, y, MARK)

row = W * 3
pad = (4 - row % 4) % 4
data = bytearray()
for y in range(H - 1, -1, -1):
    for (r, g, b) in px[y]:
        data += bytes((b, g, r))
    data += b"\0" * pad
header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(__file__.rsplit("/", 1)[0] + "/tip401.bmp", "wb") as f:
    f.write(header + info + data)
