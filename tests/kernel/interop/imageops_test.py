"""The image operations against numpy and scipy references written from
their definitions.

numpy makes two RGBA pictures (48 x 32), a look-up table, a 3 x 3 kernel
and a 110 x 70 picture for the FFT; the Windows side runs the operations
and writes every result.  Integer paths must match exactly (or, where a
libm power may round the other way at an exact boundary, everywhere else);
float paths within the stated tolerances.

- blends, look-up tables: the 8-bit formulas (quotients toward zero)
- 3 x 3 blur: scipy.ndimage.correlate, edges repeated
- 3 x 3 convolution: scipy.signal.convolve2d on edge-padded channels
- recursive Gaussian: scipy.ndimage.gaussian_filter, sigma = (r + 1.5) / sqrt(2 ln 255)
- HSL: colorsys (hue compared modulo 1)
- dither: a Python Floyd-Steinberg with C division
- transfer curves and gamma tables: their formulas
- lines: coverage from the perpendicular distance to the ideal line
- histograms: numpy.bincount
- FFT: numpy fft2 of the zero-padded region, in the kernel's normalisation
  (its complex forward transform is (1/2) ifft), fftshift, x 100000
- rotation by 0: the mean of each 2 x 2 block
"""
import colorsys
import math
import os
import sys

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402
from scipy import ndimage, signal  # noqa: E402

import talun_interop as ti  # noqa: E402

W, H = 48, 32


def tdiv(a, b):
    """C integer division (quotient toward zero), elementwise."""
    a = np.asarray(a, dtype=np.int64)
    q = np.abs(a) // abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def load(out, name, shape, dtype=np.uint8):
    return np.fromfile(os.path.join(out, name), dtype=dtype).reshape(shape)


def same(name, got, ref):
    bad = int(np.count_nonzero(np.asarray(got) != np.asarray(ref)))
    ti.check(bad == 0, "%s: %d values differ (first at %s)" % (
        name, bad, np.argwhere(np.asarray(got) != np.asarray(ref))[:3].tolist()))


def near(name, got, ref, tol):
    d = float(np.max(np.abs(np.asarray(got, float) - np.asarray(ref, float))))
    ti.check(d <= tol, "%s: differs by %g (allowed %g)" % (name, d, tol))


def mix(a, b, w):
    return a + tdiv((b - a) * w, 256)


def bilinear_safe(img, x, y):
    """The bounded bilinear sample of 4-byte pixels at 14-bit (x, y)."""
    h, w = img.shape[:2]
    ix, iy, fx, fy = x >> 14, y >> 14, x & 0x3FFF, y & 0x3FFF
    if x < 0 or y < 0 or ix >= w or iy >= h:
        return None
    p = img.astype(np.int64)
    if ix <= w - 2 and iy <= h - 2:
        w11 = fx * fy // 16384
        w01 = (16384 - fx) * fy // 16384
        w10 = (16384 - fy) * fx // 16384
        w00 = (16384 - fy) * (16384 - fx) // 16384
        return (w00 * p[iy, ix] + w10 * p[iy, ix + 1] + w01 * p[iy + 1, ix] + w11 * p[iy + 1, ix + 1]) >> 14
    if iy + 1 < h:
        return (p[iy, ix] * (16384 - fy) + p[iy + 1, ix] * fy) // 16384
    if ix + 1 < w:
        return (p[iy, ix] * (16384 - fx) + p[iy, ix + 1] * fx) // 16384
    return p[iy, ix]


def keys(s):
    s = abs(s)
    if s <= 1:
        return 1.5 * s ** 3 - 2.5 * s ** 2 + 1
    if s < 2:
        return -0.5 * s ** 3 + 2.5 * s ** 2 - 4 * s + 2
    return 0.0


def check_blends(out, a, b):
    A, B = a.astype(np.int64), b.astype(np.int64)
    sa, da = A[..., 3:4], B[..., 3:4]
    same("over", load(out, "over.raw", (H, W, 4)), mix(B, A, sa))
    M = np.array([int(0.2 * 255), int(0.4 * 255), int(0.6 * 255)])
    ref = B.copy()
    ref[..., :3] = np.clip(A[..., :3] + (B[..., :3] - M) + tdiv((M - B[..., :3]) * sa, 256), 0, 255)
    same("over with matte", load(out, "overmatte.raw", (H, W, 4)), ref)
    same("under", load(out, "under.raw", (H, W, 4)), mix(A, B, da))
    same("absolute alpha", load(out, "absalpha.raw", (H, W, 4)), mix(B, A, int(0.3 * 255)))
    v = (int(0.7 * 255) * sa) >> 8
    same("relative alpha", load(out, "relalpha.raw", (H, W, 4)), mix(B, A, v))
    C = np.array([int(0.2 * 255), int(0.5 * 255), int(0.9 * 255)])
    ref = B.copy()
    ref[..., :3] = mix(B[..., :3], C, int(0.6 * 255))
    same("blend with colour", load(out, "colour.raw", (H, W, 4)), ref)
    lut = np.fromfile(os.path.join(out, "lut.bin"), dtype=np.uint8)
    same("single table", load(out, "lut.raw", (H, W, 4)), lut[B])
    ref = B.copy()
    ref[..., 1] = lut[B[..., 1]]
    ref[..., 3] = lut[B[..., 3]]
    same("per-channel tables", load(out, "perlut.raw", (H, W, 4)), ref)
    af, bf = (a / 255.0).astype(np.float32), (b / 255.0).astype(np.float32)
    ref = bf + (af - bf) * af[..., 3:4]
    near("float over", load(out, "overf.bin", (H, W, 4), np.float32), ref, 1e-6)


def check_filters(out, a, b):
    A = a.astype(np.int64)
    k = np.array([[1, 2, 1], [2, 4, 2], [1, 2, 1]])
    ref = ndimage.correlate(A, k[:, :, None], mode="nearest") >> 4
    same("3x3 blur", load(out, "blur.raw", (H, W, 4)), ref)
    reff = ndimage.correlate(a / 255.0, k[:, :, None] / 16.0, mode="nearest")
    near("float 3x3 blur", load(out, "blurf.bin", (H, W, 4), np.float32), reff, 1e-5)
    kb = np.fromfile(os.path.join(out, "conv.bin"), dtype=np.int32)
    kern, div = kb[:9].reshape(3, 3), int(kb[9])
    ref = np.zeros_like(A)
    for c in range(4):
        padded = np.pad(A[..., c], 1, mode="edge")
        s = signal.convolve2d(padded, kern[::-1, ::-1], mode="valid")
        ref[..., c] = np.clip(tdiv(s, div), 0, 255)
    same("3x3 convolution", load(out, "conv.raw", (H, W, 4)), ref)

    def sigma(r):
        return (abs(r) + 1.5) / math.sqrt(2 * math.log(255))
    g = ndimage.gaussian_filter(a.astype(float), (sigma(3), sigma(3), 0), mode="nearest")
    got = load(out, "gauss.raw", (H, W, 4)).astype(float)
    near("Gaussian, interior", got[4:-4, 4:-4], g[4:-4, 4:-4], 2)
    near("Gaussian, edges", got, g, 4)
    gf = ndimage.gaussian_filter(a / 255.0, (sigma(3), sigma(3), 0), mode="nearest")
    near("float Gaussian, interior", load(out, "gaussf.bin", (H, W, 4), np.float32)[4:-4, 4:-4], gf[4:-4, 4:-4],
         2 / 255.0)
    g2 = ndimage.gaussian_filter(a[..., 2].astype(float), sigma(-2), mode="nearest")
    got = load(out, "gaussch.raw", (H, W, 4))
    near("channel Gaussian", got[3:-3, 3:-3, 2], g2[3:-3, 3:-3], 2)
    same("channel Gaussian, other channels", got[..., [0, 1, 3]], b[..., [0, 1, 3]])

    # Channel blur, amount 0.5, source channel 0 into destination channel 1.
    rw, rh = int(0.5 * W), int(0.5 * H)
    fy, fx = H * 16384 // rh, W * 16384 // rw
    rows, cols = fy // 16384, fx // 16384
    sy, sx = fy // rows, fx // cols
    small = np.zeros((rh, rw), dtype=np.int64)
    for cy in range(rh):
        for cx in range(rw):
            s = sum(int(A[(cy * fy + j * sy) >> 14, (cx * fx + i * sx) >> 14, 0])
                    for j in range(rows) for i in range(cols))
            small[cy, cx] = int(s * (1.0 / (rows * cols)))
    ex, ey = ((rw - 1) << 14) // W, ((rh - 1) << 14) // H
    ref = np.zeros((H, W, 4), dtype=np.int64)
    ref[..., 3] = 255
    for y in range(H):
        for x in range(W):
            v = bilinear_safe(small[:, :, None], x * ex, y * ey)
            ref[y, x, 1] = v[0]
    same("channel blur", load(out, "chblur.raw", (H, W, 4)), ref)


def check_resampling(out, a, b):
    A = a.astype(np.int64)
    ref = A.reshape(8, 4, 12, 4, 4).sum(axis=(1, 3))
    same("pixelate", load(out, "pixelate.raw", (8, 12, 4)), (ref * (1.0 / 16)).astype(np.int64))
    dw, dh = 20, 12
    fx, fy = W * 16384 // dw, H * 16384 // dh
    ref = np.zeros((dh, dw, 4), dtype=np.int64)
    for y in range(dh):
        for x in range(dw):
            s = np.zeros(4, dtype=np.int64)
            y0, y1, x0, x1 = y * fy, (y + 1) * fy, x * fx, (x + 1) * fx
            for r in range(y0 >> 14, min((y1 + 16383) >> 14, H)):
                cy = min(y1, (r + 1) << 14) - max(y0, r << 14)
                for c in range(x0 >> 14, min((x1 + 16383) >> 14, W)):
                    cx = min(x1, (c + 1) << 14) - max(x0, c << 14)
                    if cx > 0 and cy > 0:
                        s += cx * cy * A[r, c]
            ref[y, x] = s // (fx * fy)
    same("down-sample", load(out, "down.raw", (dh, dw, 4)), ref)
    # Bicubic 2x: Keys a = -0.5 in 14-bit fixed point, taps n-2..n+1 at 0x2000 + i x step.
    q = [[int(keys(t) * 16384) for t in (1 + i / 16384, i / 16384, 1 - i / 16384, 2 - i / 16384)]
         for i in range(16384)]
    dw, dh = 96, 64
    sx, sy = (W << 14) // dw, (H << 14) // dh
    ref = np.zeros((dh, dw, 4), dtype=np.int64)
    for y in range(dh):
        py = 0x2000 + y * sy
        ny, ty = py >> 14, py & 0x3FFF
        rows = [min(max(ny - 2 + k, 0), H - 1) for k in range(4)]
        for x in range(dw):
            px = 0x2000 + x * sx
            nx, tx = px >> 14, px & 0x3FFF
            colsi = [min(max(nx - 2 + k, 0), W - 1) for k in range(4)]
            colv = [tdiv(sum(q[ty][k] * A[rows[k], c] for k in range(4)) + 0x2000, 0x4000) for c in colsi]
            v = tdiv(sum(q[tx][i] * colv[i] for i in range(4)) + 0x2000, 0x4000)
            ref[y, x] = np.clip(v, 0, 255)
    same("bicubic 2x", load(out, "bicubic.raw", (dh, dw, 4)), ref)
    grey = np.minimum((A[..., 0] + A[..., 1] + A[..., 2]) // 3, A[..., 3])
    ref = A.copy()
    ref[..., :3] = grey[..., None]
    same("desaturate", load(out, "desat.raw", (H, W, 4)), ref)
    ref = A.copy()
    for y in range(H):
        for x in range(W):
            r, g, bl = A[y, x, 2] / 255.0, A[y, x, 1] / 255.0, A[y, x, 0] / 255.0
            L = (max(r, g, bl) + min(r, g, bl)) / 2
            v = 0 if L <= 0 else int(L * 255)
            ref[y, x, :3] = min(v, A[y, x, 3])
    same("desaturate by HSL", load(out, "desathsl.raw", (H, W, 4)), ref)
    B = b.astype(np.int64)
    ref = B.copy()
    wq, qx, qy = int(0.5 * 16384), int(1.5 * 16384), int(-0.25 * 16384)
    for y in range(H):
        for x in range(W):
            s = bilinear_safe(a, x * 16384 + qx, y * 16384 + qy)
            if s is not None:
                ref[y, x] = np.clip(B[y, x] + ((wq * s) >> 14), 0, 255)
    same("accumulate", load(out, "accum.raw", (H, W, 4)), ref)


def check_hsl_dither(out, a, b):
    hsl = load(out, "hsl.bin", (H, W, 3), np.float64)
    worst = 0.0
    for y in range(H):
        for x in range(W):
            bl, g, r = (a[y, x, :3] / 255.0)
            h, l, s = colorsys.rgb_to_hls(r, g, bl)
            dh = abs(hsl[y, x, 0] - h) % 1.0
            worst = max(worst, min(dh, 1 - dh), abs(hsl[y, x, 1] - s), abs(hsl[y, x, 2] - l))
    ti.check(worst < 1e-9, "HSL differs from colorsys by %g" % worst)
    back = load(out, "hslback.raw", (H, W, 4)).astype(int)
    near("HSL round trip", back[..., :3], a[..., :3].astype(int), 1)
    # Black comes back with alpha 0 from the byte form, every other colour keeps its alpha.
    black = a[..., :3].max(axis=2) == 0
    same("HSL round trip alpha", back[..., 3], np.where(black, 0, a[..., 3]))
    A = a.astype(np.int64)
    grey = (A[..., 2] + A[..., 1] + A[..., 0]) // 3
    ref = b.astype(np.int64).copy()
    cur = list(grey[0])
    for y in range(H - 1):
        nxt = list(grey[y + 1])
        for x in range(1, W - 1):
            n = int(cur[x])
            if n > 126:
                ref[y, x] = 255
                n -= 255
            else:
                ref[y, x] = 0
            e7, e3, e5 = int(tdiv(n * 7, 16)), int(tdiv(n * 3, 16)), int(tdiv(n * 5, 16))
            cur[x + 1] += e7
            nxt[x - 1] += e3
            nxt[x] += e5
            nxt[x + 1] += n - e7 - e3 - e5
        cur = nxt
    same("bi-level dither", load(out, "dither.raw", (H, W, 4)), ref)


def check_transfer(out):
    g = 2.5
    lin = [lambda x: x ** 2.2222222222222223, lambda x: x ** 2.8,
           lambda x: ((x + 0.099) * 0.9099181073703367) ** 2.2222222222222223 if x > 0.081 else x * 0.2222222222222222,
           lambda x: ((x + 0.1115) * 0.899685110211426) ** 2.2222222222222223 if x > 0.0912 else x * 0.25,
           lambda x: x, lambda x: x ** (1 / g)]
    app = [lambda x: x ** 0.45, lambda x: x ** 0.35714285714285715,
           lambda x: 1.099 * x ** 0.45 - 0.099 if x > 0.018 else 4.5 * x,
           lambda x: 1.1115 * x ** 0.45 - 0.1115 if x > 0.0228 else 4 * x,
           lambda x: x, lambda x: x ** (1 / g)]
    for c in range(6):
        got = load(out, "lin%d.bin" % c, (256, 4), np.float32)
        ref = np.array([lin[c](i * 0.00392156862745098) for i in range(256)])
        near("linearise curve %d" % c, got, np.repeat(ref[:, None], 4, axis=1), 1e-6)
        got = load(out, "apply%d.bin" % c, (1001, 4), np.float32)
        ref = np.array([app[c](float(np.float32(i / 1000.0))) for i in range(1001)])
        near("apply curve %d" % c, got, np.repeat(ref[:, None], 4, axis=1), 2e-6)
    ti.check(abs(load(out, "lin2.bin", (256, 4), np.float32)[20, 0] - 0.0174) < 1e-4, "BT.709 code 20")
    p = 1.7 * 0.45
    for name, n in (("g8.bin", 256), ("g16.bin", 65536)):
        got = np.fromfile(os.path.join(out, name), dtype=np.uint8 if n == 256 else np.uint16).astype(np.int64)
        exact = np.array([(i * (1.0 / (n - 1))) ** p * (n - 1) for i in range(n)])
        # A power that lands within 1e-9 of a whole number may round either way in another libm.
        clear = np.abs(exact - np.round(exact)) > 1e-9
        same("gamma table %d" % n, got[clear], np.floor(exact[clear]).astype(np.int64))
        near("gamma table %d at boundaries" % n, got, np.floor(exact), 1)


def check_lines(out):
    buf = load(out, "line.raw", (48, 64, 4)).astype(int)
    lines = [((3, 5), (60, 20), 3.0), ((10, 45), (20, 2), 1.5)]
    yy, xx = np.mgrid[0:48, 0:64]

    def geometry(p0, p1):
        (x0, y0), (x1, y1) = p0, p1
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        dist = np.abs((xx - x0) * dy - (yy - y0) * dx) / length
        along = ((xx - x0) * dx + (yy - y0) * dy) / length
        return dist, along, length
    geo = [geometry(p0, p1) for p0, p1, _ in lines]
    for i, ((p0, p1, width), (dist, along, length)) in enumerate(zip(lines, geo)):
        h = width / 2
        other = geo[1 - i][0] < lines[1 - i][2] / 2 + 1.5  # pixels the other line reaches
        cov = 1 - np.clip(dist - h, 0, 1)
        ref = (255 * np.floor(cov * 255)) // 256
        inside = (along > 1.5) & (along < length - 1.5) & ~other & (dist < h + 3)
        d = np.abs(buf[..., 0] - ref)[inside]
        ti.check(inside.sum() > 50 and d.max() <= 2, "line %s-%s: coverage differs by %d" % (p0, p1, d.max()))


def check_bitmap_ops(out, a):
    A = a.astype(np.int64)
    h = np.fromfile(os.path.join(out, "hist.bin"), dtype=np.uint32).reshape(6, 256)
    reg = A[3:29, 5:40]
    for i, c in enumerate((2, 1, 0)):
        same("histogram channel %d" % c, h[i], np.bincount(reg[..., c].ravel(), minlength=256))
    same("sum histogram", h[3], h[0] + h[1] + h[2])
    same("alpha histogram", h[4], np.bincount(reg[..., 3].ravel(), minlength=256))
    same("average histogram", h[5], np.bincount(((reg[..., 0] + reg[..., 1] + reg[..., 2]) // 3).ravel(),
                                                minlength=256))
    rot = load(out, "rot0.raw", (H, W, 4)).astype(np.int64)
    # Image row y is memory row H - 1 - y; the sample lies half a pixel up
    # (toward image row y - 1) and right.
    mean = (A[1:, :-1] + A[1:, 1:] + A[:-1, :-1] + A[:-1, 1:]) // 4
    same("rotation by 0, interior", rot[1:, :-1], mean)
    same("rotation by 0, last column", rot[:, -1], A[:, -1])
    same("rotation by 0, top row", rot[0, :], A[0, :])
    lv = A * 257
    box = np.zeros_like(A)
    for c in range(4):
        s = ndimage.correlate(lv[..., c], np.ones((3, 3), dtype=np.int64), mode="nearest")
        box[..., c] = (s // 9) >> 8
    near("area process box sum", load(out, "areabox.raw", (H, W, 4)), box, 1)
    med = np.zeros_like(A)
    pad = np.pad(lv, ((1, 1), (1, 1), (0, 0)), mode="edge")
    for y in range(H):
        for x in range(W):
            cand = [pad[y + 2 - j, x + i] for j in range(3) for i in range(3)]  # lowest memory row first
            sums = sorted({int(p[:3].sum()) for p in cand if p[:3].sum() != 0})
            if not sums:
                med[y, x] = 0
                continue
            m = sums[len(sums) // 2]
            med[y, x] = next(p for p in cand if p[:3].sum() == m) >> 8
    same("area process median", load(out, "areamed.raw", (H, W, 4)), med)


def check_fft(out, f):
    region = f[6:66, 4:104][::-1] / 255.0  # memory rows from the region's lowest
    X = np.zeros((64, 128, 4), dtype=complex)
    X[:60, :100] = region
    F = 0.25 * np.fft.ifft2(X, axes=(0, 1))
    F = np.fft.fftshift(F, axes=(0, 1)) * 100000
    re = load(out, "fftre.bin", (64, 128, 4), np.float32)
    im = load(out, "fftim.bin", (64, 128, 4), np.float32)
    scale = np.max(np.abs(F))
    err = max(np.max(np.abs(re - F.real)), np.max(np.abs(im - F.imag))) / scale
    ti.check(err < 1e-4, "FFT differs from numpy by %g relative" % err)
    back = load(out, "fftback.raw", (70, 110, 4)).astype(int)
    near("FFT round trip", back[6:66, 4:104], f[6:66, 4:104].astype(int), 1)
    same("FFT round trip leaves the rest", back[:6], np.zeros_like(back[:6]))


def main():
    out = ti.scratch_dir("imageops")
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:H, 0:W]
    smooth = 127 + 90 * np.sin(x / 4.0) * np.cos(y / 3.0)
    a = np.zeros((H, W, 4), dtype=np.uint8)
    for c in range(4):
        a[..., c] = np.clip(smooth + 30 * c + rng.integers(-25, 25, (H, W)), 0, 255)
    a[0, 0] = (0, 0, 0, 255)
    a[1, 1] = (255, 0, 0, 128)
    b = rng.integers(0, 256, (H, W, 4), dtype=np.uint8)
    a.tofile(os.path.join(out, "a.raw"))
    b.tofile(os.path.join(out, "b.raw"))
    lut = (255 * (np.arange(256) / 255.0) ** 0.6).astype(np.uint8)
    lut.tofile(os.path.join(out, "lut.bin"))
    np.array([-1, 2, 0, 3, 9, -2, 1, -3, 1, 7], dtype=np.int32).tofile(os.path.join(out, "conv.bin"))
    fy, fx = np.mgrid[0:70, 0:110]
    f = np.zeros((70, 110, 4), dtype=np.uint8)
    for c in range(4):
        f[..., c] = np.clip(128 + 100 * np.sin(fx / (5.0 + c) + fy / 7.0) + rng.integers(-10, 10, (70, 110)), 0, 255)
    f.tofile(os.path.join(out, "fft.raw"))
    ti.run_windows("DISABLED_ImageInterop.Run", out)
    check_blends(out, a, b)
    check_filters(out, a, b)
    check_resampling(out, a, b)
    check_hsl_dither(out, a, b)
    check_transfer(out)
    check_lines(out)
    check_bitmap_ops(out, a)
    check_fft(out, f)
    ti.finish()


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    main()
