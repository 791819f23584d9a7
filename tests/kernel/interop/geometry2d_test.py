"""The 2-D vector and matrix exports against numpy.

Random rotations, translations and scalings are built with the matrix
exports and compared with numpy's products of the elementary matrices; the
inverse built from the reversed steps must equal numpy.linalg.inv; points,
caller matrices with a perspective row (which the point mapping ignores) and
the vector operations are checked the same way.
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as ti

N = 300


def close(a, b, tol=1e-12):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.all(np.abs(a - b) <= tol * np.maximum(1.0, np.abs(b)))


def main():
    out = ti.scratch_dir("geometry2d")
    rng = np.random.default_rng(77)
    cases = np.zeros((N, 25))
    cases[:, 0] = rng.uniform(-7, 7, N)                    # angle
    cases[:, 1:3] = rng.uniform(-500, 500, (N, 2))          # translation
    cases[:, 3:5] = rng.uniform(0.1, 5, (N, 2)) * rng.choice([-1, 1], (N, 2))  # scale
    cases[:, 5:7] = rng.uniform(-1000, 1000, (N, 2))        # point
    cases[:, 7:25] = rng.uniform(-3, 3, (N, 18))            # two caller matrices
    cases.astype("<f8").tofile(os.path.join(out, "cases.bin"))
    ti.run_windows("DISABLED_Geometry2DInterop.RunCases", out)
    res = np.fromfile(os.path.join(out, "results.bin"), dtype="<f8").reshape(N, -1)
    ti.check(res.shape[1] == 9 * 4 + 4 + 14, "result record of %d values" % res.shape[1])

    for i in range(N):
        ang, tx, ty, sx, sy, px, py = cases[i, :7]
        A = cases[i, 7:16].reshape(3, 3)
        B = cases[i, 16:25].reshape(3, 3)
        R = np.array([[np.cos(ang), -np.sin(ang), 0], [np.sin(ang), np.cos(ang), 0], [0, 0, 1]])
        T = np.array([[1, 0, tx], [0, 1, ty], [0, 0, 1]])
        S = np.diag([sx, sy, 1.0])
        M = S @ T @ R
        r = res[i]
        m, inv, m2 = r[0:9].reshape(3, 3), r[9:18].reshape(3, 3), r[18:27].reshape(3, 3)
        ti.check(close(m, M, 1e-11), "case %d: matrix %s != %s" % (i, m.tolist(), M.tolist()))
        ti.check(close(inv, np.linalg.inv(M), 1e-9), "case %d: inverse differs from numpy" % i)
        ti.check(close(m2, S), "case %d: scale by vector" % i)
        p = M @ np.array([px, py, 1.0])
        ti.check(close(r[27:29], p[:2], 1e-11) and close(r[29:31], p[:2], 1e-11),
                 "case %d: point maps to %s, numpy %s" % (i, r[27:31].tolist(), p[:2].tolist()))
        ti.check(close(r[31:40].reshape(3, 3), A @ B), "case %d: concatenation differs from A @ B" % i)
        v, t = np.array([px, py]), np.array([tx, ty])
        mag = np.hypot(px, py)
        want = np.concatenate([v + t, v - t, [123.0, 456.0], [v @ t, mag], v / mag, [-py, px],
                               np.array([-py, px]) / mag])
        ti.check(close(r[40:54], want), "case %d: vector results %s != %s" % (i, r[40:54].tolist(), want.tolist()))
    ti.finish()


if __name__ == "__main__":
    main()
