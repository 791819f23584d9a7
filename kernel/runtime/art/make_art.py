#!/usr/bin/python3
"""Draws the kernel's cursors, icons, the program's icon and the dither bitmap.

Writes the .cur, .ico and .bmp files that uicursors.rc, uibrushes.rc and
helpmenu.rc include, into the folder of this script.  Run it again after
changing a picture:
    /usr/bin/python3 kernel/runtime/art/make_art.py

Cursors are 32 x 32 monochrome.  A picture is a grid of cells:
0 transparent, 1 black, 2 white, 3 inverts the screen.
"""
import os
import struct

import numpy as np

OUT = os.path.dirname(os.path.abspath(__file__))
N = 32
T, K, W, I = 0, 1, 2, 3
Y, X = np.mgrid[0:N, 0:N]


# ---- shapes (boolean masks over the 32 x 32 grid, pixel centres) -----------

def poly(*pts):
    """Filled polygon (even-odd rule), vertices in pixel coordinates."""
    px, py = X + 0.5, Y + 0.5
    inside = np.zeros((N, N), bool)
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        if y0 == y1:
            continue
        cond = (py >= min(y0, y1)) & (py < max(y0, y1))
        xs = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
        inside ^= cond & (px < xs)
    return inside


def rect(x0, y0, x1, y1):
    """Filled rectangle, corners inclusive."""
    return (X >= x0) & (X <= x1) & (Y >= y0) & (Y <= y1)


def frame(x0, y0, x1, y1):
    return rect(x0, y0, x1, y1) & ~rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1)


def dotted(x0, y0, x1, y1):
    return frame(x0, y0, x1, y1) & (((X + Y) % 2) == 0)


def dashed(x0, y0, x1, y1):
    return frame(x0, y0, x1, y1) & (((X + Y) // 2 % 2) == 0)


def line(x0, y0, x1, y1, width=1.0):
    """Segment of the given width between pixel centres."""
    dx, dy = x1 - x0, y1 - y0
    length2 = float(dx * dx + dy * dy) or 1.0
    t = np.clip(((X - x0) * dx + (Y - y0) * dy) / length2, 0, 1)
    d = np.hypot(X - (x0 + t * dx), Y - (y0 + t * dy))
    return d <= width / 2.0 + 0.01


def disc(cx, cy, r):
    return np.hypot(X - cx, Y - cy) <= r + 0.01


def ring(cx, cy, r, width=2):
    d = np.hypot(X - cx, Y - cy)
    return (d <= r + 0.01) & (d > r - width + 0.01)


def shift(mask, dx, dy):
    out = np.zeros_like(mask)
    ys, xs = np.nonzero(mask)
    ys, xs = ys + dy, xs + dx
    ok = (xs >= 0) & (xs < N) & (ys >= 0) & (ys < N)
    out[ys[ok], xs[ok]] = True
    return out


def mirror(mask):
    return mask[:, ::-1]


def transpose(mask):
    return mask.T.copy()


def dilate(mask):
    out = mask.copy()
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            out |= shift(mask, dx, dy)
    return out


FONT = {  # 5 x 7 capitals
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
}


def letter(ch, x, y):
    m = np.zeros((N, N), bool)
    for r, row in enumerate(FONT[ch]):
        for c, bit in enumerate(row):
            if bit == "1" and 0 <= y + r < N and 0 <= x + c < N:
                m[y + r, x + c] = True
    return m


# ---- compound pictures --------------------------------------------------------

def arrow(x=0, y=0, scale=1.0):
    """The pointer: tip at (x, y), leaning left."""
    s = scale
    pts = [(0, 0), (0, 16), (4, 12), (7, 18), (9.5, 17), (6.5, 11), (12, 11)]
    return poly(*[(x + px * s, y + py * s) for px, py in pts])


def two_way(x0, y0, x1, y1, head=4, width=1.0):
    """A two-way arrow between two points."""
    dx, dy = x1 - x0, y1 - y0
    length = float(np.hypot(dx, dy))
    ux, uy = dx / length, dy / length
    nx, ny = -uy, ux
    m = line(x0 + ux * head, y0 + uy * head, x1 - ux * head, y1 - uy * head, width)
    for (tx, ty, sx) in ((x0, y0, 1), (x1, y1, -1)):
        bx, by = tx + sx * ux * (head + 0.5), ty + sx * uy * (head + 0.5)
        m |= poly((tx + 0.5 - sx * ux * 0.5, ty + 0.5 - sx * uy * 0.5),
                  (bx + nx * head + 0.5, by + ny * head + 0.5),
                  (bx - nx * head + 0.5, by - ny * head + 0.5))
    return m


def four_way(cx, cy, reach, head=4, width=1.0):
    return (two_way(cx - reach, cy, cx + reach, cy, head, width) |
            two_way(cx, cy - reach, cx, cy + reach, head, width))


def boxed_plus(x, y):
    """A 9 x 9 box with a plus, drawn on white."""
    return [(rect(x, y, x + 8, y + 8), W, None), (frame(x, y, x + 8, y + 8), K, None),
            (rect(x + 2, y + 4, x + 6, y + 4) | rect(x + 4, y + 2, x + 4, y + 6), K, None)]


def hand(tipx=6, tipy=0):
    """A hand pointing up with its finger tip at (tipx, tipy)."""
    ox = tipx - 5
    finger = rect(ox + 4, tipy, ox + 7, tipy + 13)
    knuckles = rect(ox + 8, tipy + 8, ox + 16, tipy + 14)
    palm = poly((ox + 1.5, tipy + 13), (ox + 4, tipy + 11), (ox + 17, tipy + 11), (ox + 17, tipy + 20),
                (ox + 14, tipy + 24), (ox + 6, tipy + 24), (ox + 1.5, tipy + 16))
    return finger | knuckles | palm


def hand_lines(tipx=6, tipy=0):
    ox = tipx - 5
    return (rect(ox + 8, tipy + 9, ox + 8, tipy + 14) | rect(ox + 11, tipy + 9, ox + 11, tipy + 14) |
            rect(ox + 14, tipy + 9, ox + 14, tipy + 14))


def ibeam(cx, top, height):
    bottom = top + height - 1
    return (rect(cx - 2, top, cx - 1, top) | rect(cx + 1, top, cx + 2, top) |
            rect(cx, top + 1, cx, bottom - 1) |
            rect(cx - 2, bottom, cx - 1, bottom) | rect(cx + 1, bottom, cx + 2, bottom))


def grid_cells(x, y, cols, rows, cw=6, ch=5):
    m = np.zeros((N, N), bool)
    for c in range(cols + 1):
        m |= rect(x + c * cw, y, x + c * cw, y + rows * ch)
    for r in range(rows + 1):
        m |= rect(x, y + r * ch, x + cols * cw, y + r * ch)
    return m


def fade_curve(rising):
    pts = []
    m = np.zeros((N, N), bool)
    for i in range(24):
        t = i / 23.0
        v = t * t if rising else (1 - t) * (1 - t)
        pts.append((4 + i, 26 - v * 20))
    for a, b in zip(pts, pts[1:]):
        m |= line(a[0], a[1], b[0], b[1], 1.5)
    return m


# ---- rendering ------------------------------------------------------------------

def render(layers):
    """Layers in order: (mask, fill, edge).  A fill of W or K gets a one-pixel
    edge of the other colour unless edge is given; None: no edge."""
    pic = np.zeros((N, N), np.uint8)
    for item in layers:
        mask, fill = item[0], item[1]
        edge = item[2] if len(item) > 2 else (K if fill == W else W if fill == K else None)
        if edge is not None:
            pic[dilate(mask) & ~mask] = edge
        pic[mask] = fill
        if edge is not None:
            # A shape that meets the picture's border keeps its edge there.
            rim = mask & ((X == 0) | (Y == 0) | (X == N - 1) | (Y == N - 1))
            pic[rim] = edge
    return pic


def outlined(mask):
    return (mask, W, K)


def solid(mask):
    return (mask, K, W)


def inverted(mask):
    return (mask, I, None)


def write_cursor(name, pic, hot):
    """A one-image .cur file: 1-bit XOR image and AND mask, bottom-up rows."""
    xor = np.isin(pic, (W, I)).astype(np.uint8)
    andm = np.isin(pic, (T, I)).astype(np.uint8)

    def bits(a):
        rows = []
        for r in range(N - 1, -1, -1):
            rows.append(np.packbits(a[r]).tobytes())
        return b"".join(rows)

    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    body = header + palette + bits(xor) + bits(andm)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", N, N, 0, 0, hot[0], hot[1], len(body), 6 + 16)
    with open(os.path.join(OUT, name + ".cur"), "wb") as f:
        f.write(directory + entry + body)


# ---- the cursors (file name, picture, hot spot) ---------------------------------

def cursors():
    c = {}
    c["cur101"] = ([outlined(arrow(10, 0, 0.75) & ~rect(0, 0, 9, 31))], (10, 0))
    c["cur103"] = ([(disc(9, 8, 6), W, None), (ring(9, 8, 7, 2), K, W), solid(line(14, 13, 21, 20, 3.5))], (9, 8))
    c["cur105"] = ([outlined(rect(12, 1, 18, 10) | poly((6.5, 10), (24.5, 10), (15.5, 19)))], (15, 18))
    c["cur106"] = ([solid(four_way(15, 15, 13)), solid(rect(7, 13, 23, 17))], (15, 15))
    c["cur107"] = ([solid(two_way(15, 2, 15, 28)), solid(rect(4, 14, 26, 16))], (15, 15))
    c["cur108"] = ([solid(two_way(2, 15, 28, 15)), solid(rect(13, 5, 13, 25) | rect(17, 5, 17, 25))], (15, 15))
    c["cur109"] = ([solid(two_way(15, 2, 15, 27)), solid(rect(5, 12, 25, 12) | rect(5, 16, 25, 16))], (15, 14))
    c["cur110"] = ([solid(four_way(16, 15, 7, 3))], (16, 15))
    c["cur111"] = ([outlined(four_way(13, 13, 12, 5, 3.0))], (13, 13))
    c["cur112"] = ([solid(two_way(3, 15, 27, 15))], (15, 15))
    c["cur113"] = ([solid(two_way(15, 3, 15, 27))], (15, 15))
    c["cur114"] = ([solid(two_way(5, 25, 25, 5))], (15, 15))
    c["cur115"] = ([solid(two_way(5, 5, 25, 25))], (15, 15))
    c["cur170"] = ([outlined(rect(13, 8, 27, 22)), solid(two_way(2, 15, 20, 15, 3))], (15, 15))
    c["cur171"] = ([outlined(rect(3, 8, 17, 22)), solid(two_way(10, 15, 28, 15, 3))], (15, 15))
    c["cur172"] = ([solid(fade_curve(True)), solid(two_way(8, 15, 22, 15, 3))], (15, 15))
    c["cur173"] = ([solid(fade_curve(False)), solid(two_way(8, 15, 22, 15, 3))], (15, 15))
    c["cur116"] = ([inverted(ibeam(3, 0, 15))], (3, 7))
    c["cur117"] = ([inverted(ibeam(3, 8, 16)), solid(letter("L", 8, 17))], (3, 15))
    c["cur118"] = ([inverted(ibeam(3, 0, 15)), solid(letter("R", 8, 9))], (3, 7))
    c["cur159"] = ([outlined(arrow()), inverted(rect(13, 17, 21, 27)), (letter("L", 15, 19), T, None)], (0, 0))
    c["cur160"] = ([outlined(arrow()), inverted(rect(13, 17, 21, 27)), (letter("R", 15, 19), T, None)], (0, 0))
    pencil = poly((0.5, 15.5), (2, 11), (13, 0), (17, 4), (6, 15))
    c["cur119"] = ([outlined(pencil), solid(poly((0.5, 15.5), (1.5, 12.5), (3.5, 14.5))),
                    (line(11, 3, 14, 6, 1), K, None)], (0, 15))
    c["cur120"] = ([outlined(hand(6, 0)), (hand_lines(6, 0), K, None)], (6, 0))
    left = transpose(hand(6, 0))
    c["cur121"] = ([outlined(shift(left, 0, 5)), (shift(transpose(hand_lines(6, 0)), 0, 5), K, None)], (0, 11))
    c["cur122"] = ([outlined(hand(4, 0)), (hand_lines(4, 0), K, None)] + boxed_plus(20, 20), (4, 0))
    c["cur308"] = ([solid(line(2, 2, 6, 6, 3.5)), outlined(line(8, 8, 22, 22, 3)),
                    solid(line(6, 6, 8, 8, 4.5))], (1, 1))
    eraser = poly((2, 11), (11, 2), (19, 10), (10, 19))
    c["cur309"] = ([outlined(eraser), solid(poly((2, 11), (6.5, 6.5), (14.5, 14.5), (10, 19)))], (2, 11))
    box = [(dotted(10, 16, 26, 28), K, None)]
    c["cur123"] = (box + [outlined(arrow())], (0, 0))
    c["cur124"] = (box + [outlined(arrow())] + boxed_plus(21, 21), (0, 0))
    box2 = [(dotted(6, 18, 24, 30), K, None)]
    c["cur125"] = (box2 + [outlined(arrow())], (0, 0))
    loop = ring(23, 23, 5, 2) & ~rect(23, 17, 29, 22)
    loop |= poly((23, 15.5), (27, 19.5), (23, 23.5))
    c["cur127"] = (box + [outlined(arrow()), inverted(loop)], (0, 0))
    c["cur126"] = (box2 + [outlined(arrow())] + boxed_plus(21, 21), (0, 0))
    for base, ch in ((128, "M"), (131, "P"), (134, "C")):
        layers = [outlined(mirror(arrow())), outlined(rect(3, 16, 17, 28)),
                  (letter(ch, 8, 19), K, None)]
        c["cur%d" % base] = (layers, (31, 0))
        c["cur%d" % (base + 1)] = (layers + [inverted(rect(20, 20, 28, 30)), (letter("L", 22, 22), T, None)],
                                   (31, 0))
        c["cur%d" % (base + 2)] = (layers + [inverted(rect(20, 20, 28, 30)), (letter("R", 22, 22), T, None)],
                                   (31, 0))
    c["cur137"] = ([(rect(14, 14, 21, 31), W, None), (grid_cells(14, 14, 1, 3, 7, 6), K, None),
                    outlined(arrow()), solid(two_way(12, 8, 24, 8, 3))], (0, 0))
    c["cur138"] = ([(rect(10, 14, 31, 31), W, None), (grid_cells(10, 14, 3, 3, 7, 6), K, None),
                    outlined(arrow()), solid(two_way(12, 8, 28, 8, 3))], (0, 0))
    c["cur139"] = ([(rect(12, 18, 31, 24), W, None), (grid_cells(12, 18, 3, 1, 6, 6), K, None),
                    outlined(arrow()), solid(two_way(24, 2, 24, 14, 3))], (0, 0))
    c["cur140"] = ([(rect(8, 18, 31, 24), W, None), (grid_cells(8, 18, 5, 1, 4, 6), K, None),
                    outlined(arrow()), solid(two_way(24, 2, 24, 14, 3))], (0, 0))
    c["cur141"] = ([(rect(14, 14, 21, 31), W, None), (grid_cells(14, 14, 1, 3, 7, 6), K, None),
                    outlined(arrow())] + boxed_plus(22, 2), (0, 0))
    c["cur142"] = ([(rect(10, 14, 31, 31), W, None), (grid_cells(10, 14, 3, 3, 7, 6), K, None),
                    outlined(arrow())] + boxed_plus(22, 2), (0, 0))
    c["cur143"] = ([(rect(12, 18, 31, 24), W, None), (grid_cells(12, 18, 3, 1, 6, 6), K, None),
                    outlined(arrow())] + boxed_plus(22, 4), (0, 0))
    c["cur144"] = ([(rect(8, 18, 31, 24), W, None), (grid_cells(8, 18, 5, 1, 4, 6), K, None),
                    outlined(arrow())] + boxed_plus(22, 4), (0, 0))
    c["cur146"] = ([outlined(hand(4, 0)), (hand_lines(4, 0), K, None), solid(two_way(25, 12, 25, 30, 3))], (4, 0))
    c["cur147"] = ([outlined(hand(4, 0)), (hand_lines(4, 0), K, None), solid(two_way(14, 28, 31, 28, 3))], (4, 0))
    c["cur148"] = ([outlined(hand(4, 0)), (hand_lines(4, 0), K, None), solid(four_way(24, 24, 7, 3))], (4, 0))
    c["cur310"] = ([inverted(rect(15, 11, 15, 31)), solid(disc(15, 7, 4))], (15, 7))
    c["cur311"] = ([solid(line(8, 7, 24, 23, 2) | line(24, 7, 8, 23, 2))], (16, 15))
    c["cur375"] = ([outlined(arrow()), solid(two_way(12, 24, 30, 24, 3))], (0, 0))
    c["cur404"] = ([(rect(16, 4, 23, 28), W, None), (grid_cells(16, 4, 1, 4, 7, 6), K, None),
                    outlined(arrow()), solid(line(24, 20, 30, 26, 2) | line(30, 20, 24, 26, 2))], (0, 0))
    c["cur376"] = ([(dashed(2, 2, 18, 12), K, None), outlined(shift(mirror(arrow(0, 0, 0.8)), -12, 13))],
                   (19, 13))
    c["cur149"] = ([outlined(rect(16, 12, 26, 24)), outlined(rect(13, 15, 23, 27)),
                    outlined(rect(10, 18, 20, 30)), outlined(arrow())] + boxed_plus(22, 2), (0, 0))
    c["cur150"] = ([outlined(arrow())] + boxed_plus(14, 18), (0, 0))
    plus = rect(13, 5, 18, 27) | rect(4, 14, 27, 19)
    c["spreadplus"] = ([outlined(plus)], (15, 16))
    return c


# ---- icons and the dither bitmap ---------------------------------------------

def page_icon(size):
    """RGBA picture of a page with a folded corner and a waveform."""
    s = size / 32.0
    img = np.zeros((size, size, 4), np.uint8)
    yy, xx = np.mgrid[0:size, 0:size]
    left, right, top, bottom, fold = int(5 * s), int(26 * s), int(1 * s), int(30 * s), int(7 * s)
    page = (xx >= left) & (xx <= right) & (yy >= top) & (yy <= bottom) & ~((xx - (right - fold)) > (yy - top))
    inner = (xx > left) & (xx < right) & (yy > top) & (yy < bottom) & ~((xx - (right - fold)) >= (yy - top))
    img[page] = (0, 0, 0, 255)
    img[inner] = (255, 255, 255, 255)
    corner = (xx >= right - fold) & (xx <= right) & (yy >= top) & (yy <= top + fold) & \
             ((xx - (right - fold)) <= (yy - top))
    img[corner] = (200, 200, 200, 255)
    mid = (top + bottom) / 2.0 + 2 * s
    for x in range(left + 2, right - 1):
        t = (x - left - 2) / max(1.0, (right - left - 4))
        amp = (bottom - top) * 0.28 * np.sin(t * np.pi) * np.sin(t * 6 * np.pi)
        y0, y1 = int(round(mid - abs(amp))), int(round(mid + abs(amp)))
        img[y0:y1 + 1, x] = (30, 60, 200, 255)
    return img


def program_icon(size):
    """RGBA picture of the program: a strip of film on a blue tile, a
    waveform running across its frames."""
    k = 4  # drawn at four times the size, then averaged down
    n = size * k
    yy, xx = (np.mgrid[0:n, 0:n] + 0.5) / n
    rgba = np.zeros((n, n, 4), float)

    def paint(mask, colour):
        rgba[mask] = colour + (255,)

    def rounded(x0, y0, x1, y1, r):
        cx = np.clip(xx, x0 + r, x1 - r)
        cy = np.clip(yy, y0 + r, y1 - r)
        return np.hypot(xx - cx, yy - cy) <= r

    tile = rounded(0.04, 0.04, 0.96, 0.96, 0.18)
    paint(tile, (12, 28, 70))
    body = rounded(0.08, 0.08, 0.92, 0.92, 0.15)
    shade = (yy - 0.08) / 0.84
    for c, (top, bottom) in enumerate(((40, 20), (110, 60), (210, 150))):
        rgba[body, c] = (top + (bottom - top) * shade)[body]
    # The film: dark bands with sprocket holes above and below the frames.
    for y0, y1 in ((0.16, 0.30), (0.70, 0.84)):
        band = (yy >= y0) & (yy < y1) & (xx >= 0.08) & (xx < 0.92)
        paint(band & body, (28, 28, 36))
        holes = band & (np.abs(((xx - 0.08) / 0.168) % 1.0 - 0.5) < 0.22) & \
            (yy >= y0 + 0.035) & (yy < y1 - 0.035)
        paint(holes & body, (235, 235, 225))
    # The waveform: bars about the middle line, loud in the middle.
    frames = (yy >= 0.30) & (yy < 0.70) & body
    t = (xx - 0.12) / 0.76
    envelope = 0.17 * np.sin(np.clip(t, 0, 1) * np.pi) * (0.55 + 0.45 * np.abs(np.sin(t * 5.3 * np.pi)))
    wave = frames & (np.abs(yy - 0.5) <= envelope + 0.012) & (t >= 0) & (t <= 1)
    warm = np.clip((0.5 - yy) / 0.2 + 0.5, 0, 1)
    for c, (a, b) in enumerate(((255, 120), (200, 230), (40, 60))):
        rgba[wave, c] = (b + (a - b) * warm)[wave]
    rgba[wave, 3] = 255
    # Averaged down: colours weighted by coverage.
    blocks = rgba.reshape(size, k, size, k, 4)
    alpha = blocks[..., 3].mean(axis=(1, 3))
    out = np.zeros((size, size, 4), np.uint8)
    weight = np.maximum(blocks[..., 3].sum(axis=(1, 3)), 1e-9)
    for c in range(3):
        out[..., c] = np.round((blocks[..., c] * blocks[..., 3]).sum(axis=(1, 3)) / weight)
    out[..., 3] = np.round(alpha)
    return out


def ico_image(img):
    size = img.shape[0]
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    bgra = img[::-1, :, [2, 1, 0, 3]].tobytes()
    mask = (img[::-1, :, 3] == 0).astype(np.uint8)
    stride = ((size + 31) // 32) * 4
    rows = b"".join(np.packbits(r).tobytes().ljust(stride, b"\0") for r in mask)
    return header + bgra + rows


def write_icon(name, sizes, draw=page_icon):
    images = [ico_image(draw(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(os.path.join(OUT, name + ".ico"), "wb") as f:
        f.write(out + b"".join(images))


def write_checker_bitmap(name):
    """8 x 8 one-bit bitmap, a one-pixel checkerboard."""
    rows = b"".join(bytes([0xAA if r % 2 == 0 else 0x55, 0, 0, 0]) for r in range(8))
    info = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 1, 0, len(rows), 0, 0, 2, 2)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    body = info + palette + rows
    fileheader = struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + 40 + 8)
    with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
        f.write(fileheader + body)


def main():
    for name, (layers, hot) in cursors().items():
        write_cursor(name, render(layers), hot)
    write_icon("page32", [32])
    write_icon("page16", [16])
    write_icon("program", [32, 16], program_icon)
    write_checker_bitmap("dither")


if __name__ == "__main__":
    main()
