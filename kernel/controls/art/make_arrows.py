#!/usr/bin/env python3
"""Draws the spinner's arrow bitmap (UI bitmap 300): four 11 x 10 images in
a two by two grid, columns enabled and disabled, rows the first part (an
arrow up) and the second part (an arrow down).  A 16-colour bitmap whose
palette entries 0, 7, 8 and 15 are replaced with the button text, face,
shadow and highlight colours when it loads."""
import struct, sys

W, H = 22, 20
FACE, TEXT, SHADOW, LIGHT = 7, 0, 8, 15
pixels = [[FACE] * W for _ in range(H)]

def arrow(ox, oy, up, colour, shift=0):
    # A triangle 7 wide and 4 high, centred in the 11 x 10 cell.
    for row in range(4):
        y = oy + 3 + (row if up else 3 - row) + shift
        half = row
        for x in range(ox + 5 - half + shift, ox + 5 + half + 1 + shift):
            pixels[y][x] = colour

for r, up in ((0, True), (1, False)):
    arrow(0, r * 10, up, TEXT)
    arrow(11, r * 10, up, LIGHT, 1)
    arrow(11, r * 10, up, SHADOW)

palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]
stride = ((W * 4 + 31) // 32) * 4
rows = b""
for y in reversed(range(H)):
    line = bytearray()
    for x in range(0, W, 2):
        line.append((pixels[y][x] << 4) | (pixels[y][x + 1] if x + 1 < W else 0))
    rows += bytes(line) + b"\0" * (stride - len(line))
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(rows), 0, 0, 16, 16)
table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
offset = 14 + len(info) + len(table)
header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
with open(sys.argv[1] if len(sys.argv) > 1 else "arrows300.bmp", "wb") as f:
    f.write(header + info + table + rows)
