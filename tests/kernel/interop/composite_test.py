"""The twelve composite modes against references written here from their
formulas.

Random 8-bit and float bitmaps are composited by the kernel (YqDibComposite)
in every mode at several opacities, whole-pixel and with sub-pixel placement
and stretching.  The references below re-implement the operators, the
preparation of the sub-pixel record and the sub-pixel walk from their
definitions: 8-bit results must match byte for byte, float results within
float rounding.
"""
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

DW, DH, SW, SH = 37, 23, 29, 19
ONE = 16384


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def s16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


# ---- the operators on 8-bit pixels ------------------------------------------

def premult(d, s, a):
    return [clamp(s[c] + ((d[c] * (255 - a) + 127) >> 8)) for c in range(3)]


def weighted(d, s, w):
    out = []
    for c in range(3):
        u = d[c]
        if w != 0:
            q = tdiv(s[c] * 255, w)
            u = 255 if q >= 255 else q & 255
        out.append((d[c] + tdiv((u - d[c]) * s16(w), 256)) & 255)
    return out


def weight(mode, sa, da):
    return {5: 255 - sa, 6: da, 7: 255 - da, 8: sa * da // 255, 9: 255 - sa * da // 255,
            10: max(sa, da), 11: min(sa, da)}[mode]


def full8(mode, d, s):
    if mode == 0:
        return premult(d, s, s[3]) + [s[3]]
    if mode == 1:
        return [clamp(d[c] + s[c]) for c in range(4)]
    if mode == 2:
        return [clamp(d[c] - s[c]) for c in range(4)]
    if mode == 3:
        return [s[c] * d[c] // 255 for c in range(4)]
    if mode == 4:
        return premult(d, s, s[3]) + [clamp(d[3] + s[3])]
    w = weight(mode, s[3], d[3])
    return weighted(d, s, w) + [clamp(d[3] + w)]


def partial8(mode, d, s, k):
    if mode == 0:
        op = tdiv(k * 255, ONE)
        w = tdiv(s[3] * op, 255)
        return weighted(d, s, w) + [w & 255]
    if mode == 1:
        return [clamp(d[c] + tdiv(s[c] * k, ONE)) for c in range(4)]
    if mode == 2:
        return [clamp(d[c] - tdiv(s[c] * k, ONE)) for c in range(4)]
    if mode == 3:
        return [tdiv(tdiv(s[c] * k, ONE) * d[c], 255) & 255 for c in range(4)]
    if mode == 4:
        a = tdiv(s[3] * k, ONE)
        op = tdiv(k * 255, ONE) & 255
        col = [(((d[c] * (255 - (a & 255)) + 127) >> 8) + ((min(s[c], s[3]) * op) >> 8)) & 255 for c in range(3)]
        return col + [clamp(d[3] + a)]
    w = tdiv(weight(mode, s[3], d[3]) * k, ONE)
    return weighted(d, s, w) + [clamp(d[3] + w)]


# ---- the operators on float pixels (255 read as 1.0) ---------------------------

def c01(v):
    return np.clip(v, 0.0, 1.0)


def opf(mode, d, s, o, full):
    d = d.astype(np.float64)
    s = s.astype(np.float64)
    out = d.copy()
    sa, da = s[3], d[3]

    def weightedf(w):
        for c in range(3):
            u = d[c]
            if w != 0:
                q = s[c] / w
                u = 1.0 if q >= 1.0 else q
            out[c] = d[c] + (u - d[c]) * w

    if full and mode in (0, 4):
        out[:3] = c01(s[:3] + d[:3] * (1 - sa))
        out[3] = sa if mode == 0 else c01(da + sa)
    elif mode == 0:
        w = sa * o
        weightedf(w)
        out[3] = w
    elif mode == 1:
        out = c01(d + s * o)
    elif mode == 2:
        out = c01(d - s * o)
    elif mode == 3:
        out = s * o * d
    elif mode == 4:
        a = sa * o
        out[:3] = d[:3] * (1 - a) + np.minimum(s[:3], sa) * o
        out[3] = c01(da + a)
    else:
        wt = {5: 1 - sa, 6: da, 7: 1 - da, 8: sa * da, 9: 1 - sa * da, 10: max(sa, da), 11: min(sa, da)}[mode]
        w = wt * o
        weightedf(w)
        out[3] = c01(da + w)
    return out


# ---- the sub-pixel record and walk -------------------------------------------

def inter(a, b):
    return [max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])]


def prepare(D, S, dsize, ssize):
    dB = [0, 0, dsize[0] * ONE, dsize[1] * ONE]
    sB = [0, 0, ssize[0] * ONE, ssize[1] * ONE]
    sc = inter(S, sB)
    if sc[2] - sc[0] < ONE or sc[3] - sc[1] < ONE or D[2] - D[0] < ONE or D[3] - D[1] < ONE:
        return None
    scx = tdiv((sc[2] - sc[0]) * ONE, D[2] - D[0])
    scy = tdiv((sc[3] - sc[1]) * ONE, D[3] - D[1])
    dc = inter(D, dB)
    if dc[2] - dc[0] < ONE or dc[3] - dc[1] < ONE:
        return None
    m = [0, 0, tdiv((sc[2] - sc[0]) * ONE, scx), tdiv((sc[3] - sc[1]) * ONE, scy)]
    m = [m[0] + D[0], m[1] + D[1], m[2] + D[0], m[3] + D[1]]
    m = inter(m, dc)
    m = [m[0] - D[0], m[1] - D[1], m[2] - D[0], m[3] - D[1]]
    m = [(m[0] * scx) >> 14, (m[1] * scy) >> 14, (m[2] * scx) >> 14, (m[3] * scy) >> 14]
    m = inter([m[0] + sc[0], m[1] + sc[1], m[2] + sc[0], m[3] + sc[1]], sc)
    wd, hd = dc[2] - dc[0], dc[3] - dc[1]
    xs = tdiv((m[2] - m[0] - ONE) * ONE, wd - ONE) if wd >= 2 * ONE else 0
    ys = tdiv((m[3] - m[1] - ONE) * ONE, hd - ONE) if hd >= 2 * ONE else 0
    return dc, m, xs, ys


def ceilpx(v):
    return (((v - 1) | 0x3FFF) + 1) >> 14


def sp_walk(dst, src, D, S, mode, opacity, is_float):
    rec = prepare(D, S, (dst.shape[1], dst.shape[0]), (src.shape[1], src.shape[0]))
    if rec is None:
        return
    (L, T, R, B), (SL, ST, SR, SB), xs, ys = rec
    x0, x1, y0, y1 = L >> 14, ceilpx(R), T >> 14, ceilpx(B)
    sx1, sy1 = ceilpx(SR), ceilpx(SB)
    one_col, one_row = x1 - x0 < 2, y1 - y0 < 2
    left = R - L if one_col else (x0 + 1) * ONE - L
    right = R - (x1 - 1) * ONE
    top = B - T if one_row else (y0 + 1) * ONE - T
    bottom = B - (y1 - 1) * ONE
    if is_float:
        k = opacity

        def scale(k, cov):
            return np.float32(k) * np.float32(np.float32(cov) / np.float32(ONE))
        isfull = k == 1.0
    else:
        k = int(np.float64(np.float32(opacity)) * 16384.0)

        def scale(k, cov):
            return tdiv(k * cov, ONE)
        isfull = k == ONE

    def sample(r0, r1, sx, n, fx, fy):
        p00, p01, p10, p11 = src[r0, sx], src[r0, sx + n], src[r1, sx], src[r1, sx + n]
        if is_float:
            u, v = fx / ONE, fy / ONE
            return p00 * (1 - u) * (1 - v) + p01 * u * (1 - v) + p10 * (1 - u) * v + p11 * u * v
        w00 = (ONE - fy) * (ONE - fx) // ONE
        w01 = (ONE - fy) * fx // ONE
        w10 = (ONE - fx) * fy // ONE
        w11 = fy * fx // ONE
        return [(int(p00[c]) * w00 + int(p01[c]) * w01 + int(p10[c]) * w10 + int(p11[c]) * w11) // ONE & 255
                for c in range(4)]

    def column(srcx, neighbour):
        sx = tdiv(srcx, ONE)
        fx = srcx - sx * ONE
        sx = max(0, min(sx, sx1 - 1))
        return sx, fx, (1 if neighbour and sx + 1 < sx1 else 0)

    def put(x, y, p, c, use_full):
        d = dst[y, x]
        if is_float:
            dst[y, x] = opf(mode, d, np.asarray(p), 1.0 if use_full else c, use_full)
        else:
            dd = [int(v) for v in d]
            dst[y, x] = full8(mode, dd, p) if use_full else partial8(mode, dd, p, c)

    def row_pass(y, srcy, rowop, first, last_row):
        sy = tdiv(srcy, ONE)
        fy = srcy - sy * ONE
        sy = max(0, min(sy, sy1 - 1))
        r0 = sy1 - 1 if last_row else sy
        r1 = r0 if (last_row or sy == sy1 - 1) else sy + 1
        if last_row:
            fy = 0
        srcx = SL
        for x in range(x0, x1):
            edge = x == x0 or x == x1 - 1
            if x == x0:
                sx, fx, n = column(srcx, not one_col)
                c = scale(rowop, left)
            elif x == x1 - 1:
                sx, fx, n = column(srcx, False)
                sx, n = sx1 - 1, 0
                c = scale(rowop, right)
            else:
                sx, fx, n = column(srcx, True)
                c = rowop
            p = sample(r0, r1, sx, n, fx, fy)
            put(x, y, p, c, not first and not last_row and not edge and isfull)
            srcx += tdiv(xs * left, ONE) if x == x0 else xs

    srcy = ST
    row_pass(y0, srcy, scale(k, top), True, False)
    srcy += tdiv(ys * top, ONE)
    for y in range(y0 + 1, y1 - 1):
        row_pass(y, srcy, k, False, False)
        srcy += ys
    if not one_row:
        row_pass(y1 - 1, 0, scale(k, bottom), True, True)


def unscaled(dst, src, D, S, mode, opacity, is_float):
    # Clip both to their bitmaps, the source narrowed to what maps into the destination.
    dx, dy = D[0] - S[0], D[1] - S[1]
    d = inter(D, [0, 0, dst.shape[1], dst.shape[0]])
    s = inter(S, [0, 0, src.shape[1], src.shape[0]])
    d = inter(d, [s[0] + dx, s[1] + dy, s[2] + dx, s[3] + dy])
    k = int(np.float64(np.float32(opacity)) * 16384.0)
    for y in range(d[1], d[3]):
        for x in range(d[0], d[2]):
            sp = src[y - dy, x - dx]
            if is_float:
                dst[y, x] = opf(mode, dst[y, x], sp, opacity, opacity == 1.0)
            else:
                dd = [int(v) for v in dst[y, x]]
                ss = [int(v) for v in sp]
                dst[y, x] = full8(mode, dd, ss) if k == ONE else partial8(mode, dd, ss, k)


def sub(*v):
    return [int(x * ONE) for x in v]


def main():
    out = ti.scratch_dir("composite")
    rng = np.random.default_rng(20261219)
    src8 = rng.integers(0, 256, (SH, SW, 4), dtype=np.uint8)
    dst8 = rng.integers(0, 256, (DH, DW, 4), dtype=np.uint8)
    # Some fully transparent and fully opaque pixels, where the formulas branch.
    src8[::5, ::3, 3] = 0
    src8[1::4, ::2, 3] = 255
    dst8[::3, 1::4, 3] = 255
    srcf = rng.random((SH, SW, 4), dtype=np.float32)
    dstf = rng.random((DH, DW, 4), dtype=np.float32)
    for name, a in (("src8", src8), ("dst8", dst8), ("srcf", srcf), ("dstf", dstf)):
        a[::-1].tofile(os.path.join(out, name + ".raw"))

    jobs = []
    whole_d, whole_s = [3, 2, 23, 17], [1, 1, 21, 16]
    for mode in range(12):
        for opacity in (1.0, 0.5, 0.0, 0.99999, 1.7, -0.4):
            jobs.append((mode, opacity, 0, whole_d, whole_s))
        jobs.append((mode, 1.0, 0, [-4, -3, 16, 12], [0, 0, 20, 15]))   # clipped at the top left
        jobs.append((mode, 0.75, 0, [2, 1, 33, 21], None))              # stretched (promoted)
        jobs.append((mode, 1.0, 0x1000000, sub(2.5, 1.25, 30.75, 20.5), sub(0, 0, 29, 19)))
        jobs.append((mode, 0.6, 0x1000000, sub(1.5, 3.25, 12.5, 9.75), sub(3, 2, 28.5, 18)))  # reduced
    for D, S in ((sub(4.5, 2, 5.25, 18), sub(0, 0, 29, 19)),          # one column
                 (sub(1, 4.25, 30, 5), sub(0, 0, 29, 19)),            # one row
                 (sub(1, 4.25, 30, 6), sub(0, 0, 29, 19)),            # two rows
                 (sub(-3.5, -2.5, 20, 15), sub(2, 2, 40, 30)),        # both partly outside
                 (sub(3, 3, 23, 18), sub(1, 1, 21, 16))):             # whole pixels, same size
        for mode in (0, 4, 8):
            jobs.append((mode, 1.0, 0x1000000, D, S))
    with open(os.path.join(out, "jobs.bin"), "wb") as f:
        for mode, opacity, flags, D, S in jobs:
            f.write(struct.pack("<ifIi4ii4i", mode, opacity, flags, 1 if D else 0, *(D or [0] * 4),
                                1 if S else 0, *(S or [0] * 4)))
    ti.run_windows("DISABLED_CompositeInterop.RunJobs", out)

    for kind, src, dst0, dtype in (("8", src8, dst8, np.uint8), ("f", srcf, dstf, np.float32)):
        is_float = kind == "f"
        changed = 0
        for i, (mode, opacity, flags, D, S) in enumerate(jobs):
            got = np.fromfile(os.path.join(out, "out%s_%d.raw" % (kind, i)), dtype=dtype).reshape(DH, DW, 4)[::-1]
            ref = dst0.astype(np.float64 if is_float else np.int64).copy()
            Dr = D or [0, 0, DW, DH]
            Sr = S or [0, 0, SW, SH]
            same = Dr[2] - Dr[0] == Sr[2] - Sr[0] and Dr[3] - Dr[1] == Sr[3] - Sr[1]
            if flags & 0x1000000:
                sp_walk(ref, src, Dr, Sr, mode, opacity, is_float)
            elif same:
                unscaled(ref, src, Dr, Sr, mode, opacity, is_float)
            else:
                sp_walk(ref, src, [v * ONE for v in Dr], [v * ONE for v in Sr], mode, opacity, is_float)
            changed += int(np.any(got != dst0))
            what = "%s job %d (mode %d, opacity %g, flags %x, %s <- %s)" % (kind, i, mode, opacity, flags, D, S)
            if is_float:
                err = np.abs(got.astype(np.float64) - ref).max()
                ti.check(err <= 2e-5, "%s differs by %g" % (what, err))
            else:
                bad = np.argwhere(got.astype(np.int64) != ref)
                ti.check(len(bad) == 0, "%s differs at %d bytes, first %s: %s != %s"
                         % (what, len(bad), bad[:1].tolist(), got[tuple(bad[0][:2])].tolist() if len(bad) else "",
                            ref[tuple(bad[0][:2])].tolist() if len(bad) else ""))
        # Nearly every job draws something: a reference that leaves the picture alone cannot pass unseen.
        ti.check(changed >= 0.8 * len(jobs), "%s: only %d of %d jobs changed the destination" % (kind, changed, len(jobs)))
    ti.finish()


if __name__ == "__main__":
    main()
