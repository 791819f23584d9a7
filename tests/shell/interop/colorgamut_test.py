"""The colour chooser's NTSC check, judged by numpy.

The Windows half writes, for a grid of colours, whether the program finds
each legal for NTSC video, the nearest legal colour it proposes, and the
colour's Y, U and V.  Here the same quantities are computed afresh from the
published constants: the video transfer curve, the Y/U/V weights, the
legal hexagon of the U-V plane, the move along the line from the origin
onto the edge the point lies farthest outside of, the inverse curve, and
the second clip when whole 8-bit steps fall outside again.  Pure red and
pure blue are out of gamut, every grey is in."""
import csv
import os

import numpy as np

import talun_interop as t

HEX = np.array([(60.410944, -13.946965), (39.754389, 71.718816), (-19.795693, 85.744566),
                (-60.410944, 13.946965), (-39.754389, -71.718816), (19.795693, -85.744566)])


def transfer(v):
    v = np.asarray(v, dtype=float)
    return np.where(v >= 0.018, 1.099 * np.power(np.maximum(v, 0), 0.45) - 0.099, 4.5 * v)


def inverse(v):
    v = np.asarray(v, dtype=float)
    return np.where(v >= 0.0812, np.power(np.maximum((v + 0.099) / 1.099, 0), 2.2), v / 4.5)


def yuv(rgb):
    r, g, b = transfer(rgb)
    y = 255 * (0.299 * r + 0.587 * g + 0.114 * b)
    return y, 0.4949 * (255 * b - y), 0.877 * (255 * r - y)


def clip(u, v):
    """The point moved onto the worst edge, or None when it is inside."""
    p = np.array([u, v])
    best, worst = 0.0, None
    for i in range(6):
        a, b = HEX[i], HEX[(i + 1) % 6]
        e = b - a
        # Outside is to the right of the counter-clockwise edges.
        d = -np.cross(e, p - a) / np.linalg.norm(e)
        if d > best:
            best, worst = d, i
    if worst is None:
        return None
    a, b = HEX[worst], HEX[(worst + 1) % 6]
    e = b - a
    s = np.cross(e, a) / np.cross(e, p)
    return p * s


def back(y, u, v):
    rgb = np.array([(y + 1.14 * v) / 255, (y - 0.394 * u - 0.58 * v) / 255, (y + 2.032 * u) / 255])
    return np.clip(inverse(rgb), 0, 1)


def legalize(rgb):
    y, u, v = yuv(rgb)
    c = clip(u, v)
    if c is None:
        return True, np.array(rgb)
    first = back(y, *c)
    q = np.floor(first * 255) / 255
    y2, u2, v2 = yuv(q)
    c2 = clip(u2, v2)
    return False, (back(y2, *c2) if c2 is not None else first)


def main():
    out = t.scratch_dir("colorgamut")
    t.run_windows("DISABLED_ColorGamut.WritesTheLegalColoursOfAGrid", out)
    rows = list(csv.reader(open(os.path.join(out, "gamut.csv"))))
    t.check(len(rows) == 512, "%d colours written" % len(rows))
    wrong = 0
    for row in rows:
        r, g, b = (float(x) for x in row[0:3])
        ok = row[3] == "1"
        legal = np.array([float(x) for x in row[4:7]])
        y, u, v = (float(x) for x in row[7:10])
        ey, eu, ev = yuv((r, g, b))
        if max(abs(ey - y), abs(eu - u), abs(ev - v)) > 1e-9:
            wrong += 1
            t.check(False, "Y U V of %s: %s against %s" % ((r, g, b), (y, u, v), (ey, eu, ev)))
            continue
        expect_ok, expect_legal = legalize((r, g, b))
        if ok != expect_ok or np.max(np.abs(legal - expect_legal)) > 1e-9:
            wrong += 1
            if wrong <= 5:
                t.check(False, "%s: legal %s %s, expected %s %s" % ((r, g, b), ok, legal, expect_ok, expect_legal))
    t.check(wrong == 0, "%d colours judged otherwise" % wrong)
    by_colour = {tuple(float(x) for x in row[0:3]): row[3] == "1" for row in rows}
    t.check(not by_colour[(1.0, 0.0, 0.0)], "pure red is out of gamut")
    t.check(not by_colour[(0.0, 0.0, 1.0)], "pure blue is out of gamut")
    t.check(all(by_colour[(x, x, x)] for x in (0.0, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0)), "greys are legal")
    t.finish()


main()
