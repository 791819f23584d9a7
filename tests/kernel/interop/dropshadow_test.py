"""The drop shadow against a numpy reference: the source's alpha placed at
the rectangle, moved by the offset, blurred (scipy's Gaussian) and combined
into the destination by the shadow formula.

Without blur and at whole-pixel placements the result must match byte for
byte; a stretched placement within the difference between the kernel's
scaler and scipy's linear zoom, with blur within the difference between the
recursive Gaussian and scipy's, a few units.
"""
import os
import struct
import sys

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as ti

DW, DH, SW, SH = 40, 30, 20, 15
ONE = 16384


def shadow(dst, alpha_work, colour, x0, x1, y0, y1):
    out = dst.astype(np.int64).copy()
    k = [int(np.float64(np.float32(c)) * 255.0) & 255 for c in colour]
    for y in range(y0, y1):
        for x in range(x0, x1):
            wa = int(alpha_work[y, x])
            a = min(255, int(out[y, x, 3]) + wa)
            for c in range(3):
                d = int(out[y, x, c])
                q = (k[c] - d) * wa
                q = -((-q) // 256) if q < 0 else q // 256
                out[y, x, c] = min((d + q) & 255, a)
            out[y, x, 3] = a
    return out


def main():
    out = ti.scratch_dir("dropshadow")
    rng = np.random.default_rng(99)
    src = np.zeros((SH, SW, 4), dtype=np.uint8)
    yy, xx = np.mgrid[0:SH, 0:SW]
    src[:, :, 3] = np.clip(300 - 25 * np.hypot(xx - 9.5, yy - 7), 0, 255).astype(np.uint8)
    src[:, :, :3] = rng.integers(0, 256, (SH, SW, 3))
    dst = rng.integers(0, 256, (DH, DW, 4), dtype=np.uint8)
    dst[:, :, :3] = np.minimum(dst[:, :, :3], dst[:, :, 3:4])  # premultiplied
    src[::-1].tofile(os.path.join(out, "src.raw"))
    dst[::-1].tofile(os.path.join(out, "dst.raw"))
    jobs = [
        # dx, dy, radius, colour, rect (pixels) or None
        (0, 0, 0, (0.2, 0.4, 0.6), (10, 5, 30, 20)),
        (5, 3, 0, (0.0, 0.0, 0.0), (10, 5, 30, 20)),
        (-7, -4, 0, (1.0, 0.5, 0.25), (2, 3, 22, 18)),
        (3, -2, 0, (1.7, 0.1, 0.9), (20, 14, 40, 29)),
        (0, 0, 0, (0.3, 0.3, 0.3), None),
        (2, 1, 2.0, (0.1, 0.1, 0.1), (10, 5, 30, 20)),
        (-3, 2, 4.5, (0.8, 0.2, 0.4), (5, 5, 25, 20)),
    ]
    with open(os.path.join(out, "jobs.bin"), "wb") as f:
        for dx, dy, radius, colour, rect in jobs:
            r = [v * ONE for v in rect] if rect else [0, 0, 0, 0]
            f.write(struct.pack("<ddd3fi4i", dx, dy, radius, *colour, 1 if rect else 0, *r))
    ti.run_windows("DISABLED_DropShadowInterop.RunJobs", out)

    for i, (dx, dy, radius, colour, rect) in enumerate(jobs):
        got = np.fromfile(os.path.join(out, "out_%d.raw" % i), dtype=np.uint8).reshape(DH, DW, 4)[::-1]
        # The work alpha: the source scaled onto the rectangle (whole pixels
        # here, equal sizes or a plain enlargement), moved by the offset.
        rx0, ry0, rx1, ry1 = rect if rect else (0, 0, DW, DH)
        placed = np.zeros((DH, DW))
        if (rx1 - rx0, ry1 - ry0) == (SW, SH):
            patch = src[:, :, 3].astype(float)
        else:
            patch = ndimage.zoom(src[:, :, 3].astype(float), ((ry1 - ry0) / SH, (rx1 - rx0) / SW), order=1,
                                 grid_mode=False)
        for y in range(ry1 - ry0):
            for x in range(rx1 - rx0):
                tx, ty = x + rx0 + dx, y + ry0 + dy
                if 0 <= tx < DW and 0 <= ty < DH:
                    placed[ty, tx] = patch[y, x]
        exact = radius == 0 and (rx1 - rx0, ry1 - ry0) == (SW, SH)
        # The kernel's Gaussian has sigma = (|radius| + 1.5) / sqrt(2 ln 255).
        sigma = (abs(radius) + 1.5) / np.sqrt(2 * np.log(255.0))
        work = ndimage.gaussian_filter(placed, sigma, mode="nearest") if radius > 0 else placed
        work = np.clip(np.rint(work), 0, 255)
        x0, x1 = min(max(rx0 + dx, 0), DW), min(max(rx1 + dx, 0), DW)
        y0, y1 = min(max(ry0 + dy, 0), DH), min(max(ry1 + dy, 0), DH)
        ref = shadow(dst, work, colour, x0, x1, y0, y1)
        err = np.abs(got.astype(np.int64) - ref)
        tol = 0 if exact else (3 if radius == 0 else 6)
        ti.check(err.max() <= tol, "job %d (offset %s, radius %g, rect %s): off by %d at %s"
                 % (i, (dx, dy), radius, rect, err.max(), np.unravel_index(err.argmax(), err.shape)))
        outside = np.ones((DH, DW), bool)
        outside[y0:y1, x0:x1] = False
        ti.check(np.array_equal(got[outside], dst[outside]), "job %d: pixels outside the moved rectangle changed" % i)
    ti.finish()


if __name__ == "__main__":
    main()
