"""The bitmap scalers against scipy and numpy.

A random-ish smooth picture is scaled by the kernel: a bilinear 2x
enlargement (corner-aligned end-to-end steps) against
scipy.ndimage.zoom(order=1), a 2x area reduction against the mean of each
2x2 block, and a bicubic 2x enlargement against a Keys (a = -0.5) cubic
convolution evaluated in numpy at the kernel's sample positions.  Interior pixels must agree within the
truncations of the 14-bit fixed-point arithmetic.
"""
import os
import shutil
import sys

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    # The system interpreter carries numpy and scipy when another one is first on PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as ti

W, H = 40, 30


def main():
    out = ti.scratch_dir("scaling")
    y, x = np.mgrid[0:H, 0:W]
    base = 127 + 100 * np.sin(x / 5.0) * np.cos(y / 4.0)
    src = np.zeros((H, W, 4), dtype=np.uint8)
    for c in range(4):
        src[:, :, c] = np.clip(base + 20 * c, 0, 255).astype(np.uint8)
    src.tofile(os.path.join(out, "src.raw"))
    ti.run_windows("DISABLED_ScaleInterop.ScaleSource", out)

    up = np.fromfile(os.path.join(out, "up2.raw"), dtype=np.uint8).reshape(2 * H, 2 * W, 4).astype(int)
    ref = ndimage.zoom(src.astype(float), (2 * H / H, 2 * W / W, 1), order=1, grid_mode=False)
    diff = np.abs(up[1:-1, 1:-1] - ref[1:-1, 1:-1])
    ti.check(diff.max() <= 1.5, "bilinear 2x differs from scipy by %.2f" % diff.max())

    down = np.fromfile(os.path.join(out, "down2.raw"), dtype=np.uint8).reshape(H // 2, W // 2, 4).astype(int)
    mean = src.astype(float).reshape(H // 2, 2, W // 2, 2, 4).mean(axis=(1, 3))
    diff = np.abs(down[1:-1, 1:-1] - mean[1:-1, 1:-1])
    ti.check(diff.max() <= 1.0, "2x area reduction differs from the block mean by %.2f" % diff.max())

    def keys(t):
        t = np.abs(t)
        return np.where(t < 1, 1.5 * t ** 3 - 2.5 * t ** 2 + 1,
                        np.where(t < 2, -0.5 * t ** 3 + 2.5 * t ** 2 - 4 * t + 2, 0))

    def cubic_axis(a, n_out, axis):
        n_in = a.shape[axis]
        # The kernel walks from each destination pixel's left edge and samples
        # half a source pixel further: pixel i lies at i x scale - 0.5 in
        # source pixel-centre coordinates.
        pos = np.arange(n_out) * n_in / n_out - 0.5
        base_i = np.floor(pos).astype(int)
        res = 0
        for k in (-1, 0, 1, 2):
            idx = np.clip(base_i + k, 0, n_in - 1)
            w = keys(pos - (base_i + k))
            shape = [1] * a.ndim
            shape[axis] = n_out
            res = res + np.take(a, idx, axis=axis) * w.reshape(shape)
        return res

    cub = np.fromfile(os.path.join(out, "cubic2.raw"), dtype=np.uint8).reshape(2 * H, 2 * W, 4).astype(int)
    refc = np.clip(cubic_axis(cubic_axis(src.astype(float), 2 * H, 0), 2 * W, 1), 0, 255)
    diff = np.abs(cub[2:-2, 2:-2] - refc[2:-2, 2:-2])
    ti.check(diff.max() <= 2.0, "bicubic 2x differs from the Keys kernel by %.2f" % diff.max())
    ti.finish()


if __name__ == "__main__":
    main()
