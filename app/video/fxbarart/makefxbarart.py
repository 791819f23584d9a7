"""Writes the pictures of the video effect pane's two button bars, each an
84 x 18 24-bit BMP strip with magenta (255, 0, 255) where a picture is
transparent:

  fxpresetbar.bmp  three 28 x 18 pictures: save preset (a disk), delete
                   preset (a disk under a red cross), plug-in help (a blue
                   disc with a question hook);
  fxeffectbar.bmp  four 21 x 18 pictures: delete effect (a film frame under
                   a red cross), edit effect chain (three linked boxes),
                   keep visible (a pin lying on its side) and revert to
                   popup (the pin pushed in, seen from above).

    python3 makefxbarart.py <folder>
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (200, 24, 24)
DARKRED = (120, 0, 0)
BLUE = (40, 80, 200)
NAVY = (20, 30, 110)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
STEEL = (90, 110, 140)
GOLD = (220, 170, 30)
GREEN = (40, 140, 60)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[MAGENTA] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge:
                    self.put(x, y, edge)
                elif fill:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c, width=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        r = width / 2.0
        for i in range(steps + 1):
            t = i / steps
            cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for y in range(int(cy - r - 1), int(cy + r + 2)):
                for x in range(int(cx - r - 1), int(cx + r + 2)):
                    if (x + 0.5 - cx - 0.5) ** 2 + (y + 0.5 - cy - 0.5) ** 2 <= r * r:
                        self.put(x, y, c)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    self.put(x, y, edge if edge and d > r - 1.2 else fill)

    def paste(self, other, ox):
        for y in range(other.height):
            for x in range(other.width):
                self.put(ox + x, y, other.px[y][x])


def cross(c, cx, cy, half):
    c.line(cx - half, cy - half, cx + half, cy + half, DARKRED, 3.2)
    c.line(cx - half, cy + half, cx + half, cy - half, DARKRED, 3.2)
    c.line(cx - half, cy - half, cx + half, cy + half, RED, 2.0)
    c.line(cx - half, cy + half, cx + half, cy - half, RED, 2.0)


def disk(c, x0, y0, s):
    # A floppy disk s x s: dark body, light label, metal shutter.
    c.rect(x0, y0, x0 + s - 1, y0 + s - 1, NAVY, BLACK)
    c.rect(x0 + 3, y0 + 1, x0 + s - 4, y0 + 5, LIGHT, GREY)
    c.rect(x0 + s - 7, y0 + 2, x0 + s - 6, y0 + 4, NAVY)
    c.rect(x0 + 2, y0 + s - 7, x0 + s - 3, y0 + s - 2, WHITE, GREY)
    c.line(x0 + 4, y0 + s - 5, x0 + s - 5, y0 + s - 5, GREY)


def save_preset():
    c = Canvas(28, 18)
    disk(c, 7, 2, 14)
    c.line(22, 4, 25, 1, GREEN, 1.5)  # a small arrow into the disk
    c.line(22, 4, 22, 1, GREEN, 1.5)
    c.line(22, 4, 25, 4, GREEN, 1.5)
    return c


def delete_preset():
    c = Canvas(28, 18)
    disk(c, 5, 1, 14)
    cross(c, 19, 12, 4)
    return c


def plugin_help():
    c = Canvas(28, 18)
    c.disc(14, 9, 8, BLUE, NAVY)
    # the hook of a question mark and its dot, in white
    for a in range(200, 450, 6):
        t = math.radians(a)
        c.line(14 + 3 * math.cos(t), 6 + 3 * math.sin(t), 14 + 3 * math.cos(t), 6 + 3 * math.sin(t), WHITE, 2.0)
    c.line(14.4, 9, 14, 11, WHITE, 2.0)
    c.rect(13, 13, 14, 14, WHITE)
    return c


def delete_effect():
    c = Canvas(21, 18)
    c.rect(2, 2, 16, 14, (60, 60, 60), BLACK)  # a film frame
    for x in range(4, 16, 3):
        c.rect(x, 3, x + 1, 4, WHITE)
        c.rect(x, 12, x + 1, 13, WHITE)
    c.rect(4, 6, 14, 10, (120, 170, 220))
    cross(c, 14, 11, 4)
    return c


def edit_chain():
    c = Canvas(21, 18)
    for i, x in enumerate((1, 8, 15)):
        c.rect(x, 6, x + 4, 11, (250, 230, 150) if i != 1 else (170, 210, 250), BLACK)
    c.line(6, 8, 7, 8, BLACK)
    c.line(13, 8, 14, 8, BLACK)
    c.line(6, 9, 7, 9, BLACK)
    c.line(13, 9, 14, 9, BLACK)
    return c


def pin_out():
    # A push pin lying on its side: the head at the right, the needle to the left.
    c = Canvas(21, 18)
    c.line(2, 9, 9, 9, GREY, 1.2)
    c.rect(9, 6, 10, 12, RED, DARKRED)
    c.rect(11, 7, 15, 11, RED, DARKRED)
    c.rect(16, 4, 18, 14, RED, DARKRED)
    c.line(12, 8, 14, 8, (250, 150, 150))
    return c


def pin_in():
    # The pin pushed in, seen from above: its round head and a shadow.
    c = Canvas(21, 18)
    c.disc(11.5, 10.5, 6, GREY)
    c.disc(10, 8.5, 6, RED, DARKRED)
    c.disc(8.5, 7, 2, (250, 150, 150))
    c.rect(9, 8, 10, 9, DARKRED)
    return c


def write_bmp(path, canvas):
    width, height = canvas.width, canvas.height
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in canvas.px[y])
        rows.append(row + b"\0" * (stride - width * 3))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    filehdr = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(filehdr + header + bits)


def strip(pictures):
    c = Canvas(84, 18)
    x = 0
    for p in pictures:
        c.paste(p, x)
        x += p.width
    assert x == 84
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(folder, "fxpresetbar.bmp"), strip([save_preset(), delete_preset(), plugin_help()]))
    write_bmp(os.path.join(folder, "fxeffectbar.bmp"), strip([delete_effect(), edit_chain(), pin_out(), pin_in()]))


if __name__ == "__main__":
    main()
