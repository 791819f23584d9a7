#!/usr/bin/env python3
"""Draws the explorer's bitmaps: the storage's 13 icons of 16 x 16 (bitmaps
380 and 394, 208 x 16) and the toolbar's nine buttons of 18 x 17 in hot,
normal and disabled looks (381-383 and 395-397, 162 x 17).  Magenta is the
transparent colour.  The files are 24-bit; the image lists convert them."""
import os, struct, sys

MAGENTA = (255, 0, 255)

def save(path, pixels):
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(h)):
        line = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in pixels[y])
        rows += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 54)
    with open(path, "wb") as f:
        f.write(header + info + rows)

def canvas(w, h):
    return [[MAGENTA] * w for _ in range(h)]

def rect(p, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(len(p), y1)):
        for x in range(max(0, x0), min(len(p[0]), x1)):
            p[y][x] = c

def frame(p, x0, y0, x1, y1, c):
    rect(p, x0, y0, x1, y0 + 1, c); rect(p, x0, y1 - 1, x1, y1, c)
    rect(p, x0, y0, x0 + 1, y1, c); rect(p, x1 - 1, y0, x1, y1, c)

BLUE, DARK, YELLOW, GREEN, RED, GREY, WHITE, BLACK = (0, 90, 200), (40, 40, 40), (230, 190, 40), (0, 150, 60), \
    (200, 30, 30), (128, 128, 128), (255, 255, 255), (0, 0, 0)

def icon(p, ox, n):
    if n == 0:   # desktop: a screen
        rect(p, ox + 1, 2, ox + 15, 12, BLUE); frame(p, ox + 1, 2, ox + 15, 12, DARK); rect(p, ox + 6, 12, ox + 10, 15, DARK)
    elif n == 1:  # computer: a screen and a base
        rect(p, ox + 2, 1, ox + 14, 10, (0, 128, 128)); frame(p, ox + 2, 1, ox + 14, 10, DARK); rect(p, ox + 1, 12, ox + 15, 15, GREY)
    elif n in (2, 3):  # network: two screens and a wire
        for dx in (0, 8):
            rect(p, ox + dx + 1, 2, ox + dx + 7, 7, (0, 128, 128)); frame(p, ox + dx + 1, 2, ox + dx + 7, 7, DARK)
        rect(p, ox + 3, 10, ox + 13, 11, DARK); rect(p, ox + 3, 7, ox + 4, 11, DARK); rect(p, ox + 11, 7, ox + 12, 11, DARK)
        if n == 3:
            rect(p, ox + 5, 12, ox + 11, 15, GREEN)
    elif n == 4:  # provider: a globe
        rect(p, ox + 3, 3, ox + 13, 13, GREEN); rect(p, ox + 7, 3, ox + 9, 13, BLUE); rect(p, ox + 3, 7, ox + 13, 9, BLUE)
    elif n == 5:  # domain: three small screens
        for dx in (0, 5, 10):
            rect(p, ox + dx + 1, 5, ox + dx + 5, 10, (0, 128, 128)); frame(p, ox + dx + 1, 5, ox + dx + 5, 10, DARK)
    elif n == 6:  # computer of the network
        rect(p, ox + 3, 2, ox + 13, 10, (0, 128, 128)); frame(p, ox + 3, 2, ox + 13, 10, DARK); rect(p, ox + 5, 12, ox + 11, 14, DARK)
    elif n == 7:  # CD
        rect(p, ox + 2, 2, ox + 14, 14, (200, 200, 220)); frame(p, ox + 2, 2, ox + 14, 14, DARK); rect(p, ox + 7, 7, ox + 9, 9, BLACK)
    elif n in (8, 9):  # favourites: a folder with a star
        rect(p, ox + 1, 4 if n == 8 else 5, ox + 15, 14, YELLOW); frame(p, ox + 1, 4, ox + 15, 14, DARK); rect(p, ox + 6, 7, ox + 10, 11, RED)
    elif n == 10:  # share: a folder with a hand
        rect(p, ox + 1, 3, ox + 15, 11, YELLOW); frame(p, ox + 1, 3, ox + 15, 11, DARK); rect(p, ox + 3, 11, ox + 13, 14, BLUE)
    elif n == 11:  # unknown file: a sheet
        rect(p, ox + 3, 1, ox + 13, 15, WHITE); frame(p, ox + 3, 1, ox + 13, 15, DARK)
    else:  # spare
        rect(p, ox + 4, 4, ox + 12, 12, GREY)

def button(p, ox, n, look):
    ink = GREY if look == "disabled" else (BLUE if look == "hot" else DARK)
    if n == 0:  # up one level: an arrow up
        for i in range(5):
            rect(p, ox + 8 - i, 3 + i, ox + 10 + i, 4 + i, ink)
        rect(p, ox + 8, 8, ox + 10, 15, ink)
    elif n == 1:  # refresh: a ring
        frame(p, ox + 4, 3, ox + 14, 13, ink); frame(p, ox + 5, 4, ox + 13, 12, ink); rect(p, ox + 12, 2, ox + 15, 5, ink)
    elif n == 2:  # new folder
        rect(p, ox + 2, 5, ox + 15, 14, GREY if look == "disabled" else YELLOW); frame(p, ox + 2, 5, ox + 15, 14, ink)
        rect(p, ox + 12, 1, ox + 13, 6, ink); rect(p, ox + 10, 3, ox + 15, 4, ink)
    elif n == 3:  # delete: a cross
        for i in range(10):
            rect(p, ox + 4 + i, 3 + i, ox + 6 + i, 4 + i, ink if look == "disabled" else RED)
            rect(p, ox + 13 - i, 3 + i, ox + 15 - i, 4 + i, ink if look == "disabled" else RED)
    elif n == 4:  # add to favourites: a star-ish block
        rect(p, ox + 5, 3, ox + 13, 13, ink if look == "disabled" else YELLOW); frame(p, ox + 5, 3, ox + 13, 13, ink)
    elif n == 5:  # play: a triangle
        for i in range(6):
            rect(p, ox + 6, 3 + i, ox + 7 + i, 4 + i, ink if look == "disabled" else GREEN)
            rect(p, ox + 6, 13 - i, ox + 7 + i, 14 - i, ink if look == "disabled" else GREEN)
    elif n == 6:  # stop: a square
        rect(p, ox + 5, 4, ox + 13, 12, ink)
    elif n == 7:  # auto preview: a triangle with a bar
        for i in range(5):
            rect(p, ox + 3, 4 + i, ox + 4 + i, 5 + i, ink); rect(p, ox + 3, 12 - i, ox + 4 + i, 13 - i, ink)
        rect(p, ox + 11, 4, ox + 14, 13, ink)
    else:  # view: three lines
        for y in (4, 8, 12):
            rect(p, ox + 3, y, ox + 15, y + 2, ink)

here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
icons = canvas(208, 16)
for n in range(13):
    icon(icons, n * 16, n)
save(os.path.join(here, "explorer380.bmp"), icons)
save(os.path.join(here, "explorer394.bmp"), icons)
for ids, look in (((381, 395), "hot"), ((382, 396), "normal"), ((383, 397), "disabled")):
    bar = canvas(162, 17)
    for n in range(9):
        button(bar, n * 18, n, look)
    for i in ids:
        save(os.path.join(here, "explorer%d.bmp" % i), bar)
