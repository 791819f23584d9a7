"""The A-buffer's coverage against the exact area of each primitive in each
pixel.

Triangles and polygons (convex and concave, partly outside the destination,
affine and perspective) are drawn with a uniform texture; the kernel's
written value gives each pixel's count of covered sub-pixels out of 64.  The
reference clips every primitive against every pixel square and takes the
area of the part inside.  Pixels wholly inside or outside must match
exactly; edge pixels within what an 8 x 8 sub-pixel grid can resolve.  Two
triangles that share an edge must together give the union's coverage,
never more than the whole pixel.
"""
import math
import os
import struct
import sys

try:
    import numpy as np
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as ti

W, H = 64, 48
EDGE_TOL = 16 / 64.0    # up to one sub-pixel column in each of eight sub-rows, for each of two edges
TOTAL_TOL = 0.03        # the whole primitive's coverage, relative: each edge samples its x at the top of every sub-row


def clip(poly, x0, y0, x1, y1):
    """Sutherland-Hodgman clip of a polygon by an axis-aligned square."""
    def cut(pts, inside, inter):
        out = []
        for i in range(len(pts)):
            a, b = pts[i - 1], pts[i]
            if inside(b):
                if not inside(a):
                    out.append(inter(a, b))
                out.append(b)
            elif inside(a):
                out.append(inter(a, b))
        return out

    def ix(a, b, x):
        t = (x - a[0]) / (b[0] - a[0])
        return (x, a[1] + t * (b[1] - a[1]))

    def iy(a, b, y):
        t = (y - a[1]) / (b[1] - a[1])
        return (a[0] + t * (b[0] - a[0]), y)

    pts = poly
    for inside, inter in ((lambda p: p[0] >= x0, lambda a, b: ix(a, b, x0)),
                          (lambda p: p[0] <= x1, lambda a, b: ix(a, b, x1)),
                          (lambda p: p[1] >= y0, lambda a, b: iy(a, b, y0)),
                          (lambda p: p[1] <= y1, lambda a, b: iy(a, b, y1))):
        if not pts:
            break
        pts = cut(pts, inside, inter)
    return pts


def area(pts):
    s = 0.0
    for i in range(len(pts)):
        s += pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1]
    return abs(s) / 2


def coverage(polys):
    """Exact area inside each pixel of the union of non-overlapping simple polygons."""
    cov = np.zeros((H, W))
    for poly in polys:
        xs, ys = [p[0] for p in poly], [p[1] for p in poly]
        for y in range(max(0, int(math.floor(min(ys)))), min(H, int(math.ceil(max(ys))))):
            for x in range(max(0, int(math.floor(min(xs)))), min(W, int(math.ceil(max(xs))))):
                c = clip(poly, x, y, x + 1, y + 1)
                if len(c) >= 3:
                    cov[y, x] += area(c)
    return cov


def main():
    out = ti.scratch_dir("abuffer")
    rng = np.random.default_rng(4242)
    jobs = []   # (render state, [outline, ...], description)
    for i in range(12):
        tri = [(float(rng.uniform(-6, W + 6)), float(rng.uniform(-6, H + 6))) for _ in range(3)]
        jobs.append((2 if i % 3 else 3, [tri], "random triangle %d" % i))
    jobs.append((2, [[(3.3, 2.7), (40.6, 9.2), (22.1, 30.8)]], "triangle inside"))
    jobs.append((2, [[(10.25, 5.5), (30.75, 5.5), (30.75, 20.125), (10.25, 20.125)]], "axis rectangle"))
    quad = [(5.2, 4.1), (50.7, 8.9), (44.3, 40.6), (9.8, 35.3)]
    jobs.append((2, [[quad[0], quad[1], quad[2]], [quad[0], quad[2], quad[3]]], "two triangles sharing an edge"))
    jobs.append((3, [[quad[0], quad[1], quad[2]], [quad[0], quad[2], quad[3]]], "shared edge, perspective"))
    arrow = [(4.5, 4.5), (40.5, 10.25), (20.75, 16.5), (38.2, 40.1), (6.1, 30.3)]
    jobs.append((2, [arrow], "concave polygon"))
    star = [(32 + (20 if k % 2 == 0 else 8) * math.cos(k * math.pi / 5 + 0.3),
             24 + (20 if k % 2 == 0 else 8) * math.sin(k * math.pi / 5 + 0.3)) for k in range(10)]
    jobs.append((2, [star], "star"))
    jobs.append((2, [[(-10.5, -3.2), (30.4, -8.0), (75.3, 20.6), (20.2, 60.7), (-12.0, 30.1)]], "clipped polygon"))
    jobs.append((3, [[(8.3, 6.6), (55.1, 9.4), (50.2, 41.8), (12.4, 37.7)]], "perspective quadrilateral"))

    with open(os.path.join(out, "jobs.bin"), "wb") as f:
        for state, polys, _ in jobs:
            f.write(struct.pack("<ii", state, len(polys)))
            for poly in polys:
                f.write(struct.pack("<i", len(poly)))
                for k, (x, y) in enumerate(poly):
                    w = 1.0 + 0.5 * k  # varied w for the perspective state
                    f.write(struct.pack("<7f", x, y, 0.0, w, 0.5, 0.5, 1.0))
    ti.run_windows("DISABLED_ABufferInterop.RunJobs", out)

    for i, (state, polys, what) in enumerate(jobs):
        px = np.fromfile(os.path.join(out, "out_%d.raw" % i), dtype="<u2").reshape(H, W, 4)[::-1]
        counts = px[:, :, 0].astype(np.int64)
        ti.check(np.all(counts % 128 == 0), "%s: a value is not a whole count of sub-pixels" % what)
        got = counts / 128 / 64.0
        ref = coverage(polys)
        ti.check(got.max() <= 1.0, "%s: a pixel is covered %.3f times (double-counted)" % (what, got.max()))
        full, empty = ref > 1 - 1e-9, ref < 1e-9
        ti.check(np.all(got[full] == 1.0), "%s: %d pixels wholly inside are not fully covered"
                 % (what, int(np.sum(got[full] != 1.0))))
        ti.check(np.all(got[empty] == 0.0), "%s: %d pixels wholly outside are covered"
                 % (what, int(np.sum(got[empty] != 0.0))))
        err = np.abs(got - ref)
        ti.check(err.max() <= EDGE_TOL, "%s: edge pixel off by %.3f at %s"
                 % (what, err.max(), np.unravel_index(err.argmax(), err.shape)))
        tot = ref.sum()
        if tot > 1:
            ti.check(abs(got.sum() - tot) <= TOTAL_TOL * tot, "%s: total coverage %.2f, exact %.2f"
                     % (what, got.sum(), tot))
        ti.check(got.sum() > 0 or tot < 0.5, "%s: nothing drawn" % what)
    ti.finish()


if __name__ == "__main__":
    main()
