"""The kernel's FFTs against numpy.fft: real forward transforms are
(s/n)*conj(rfft(x)) packed as [X0, Xn/2, Re X1, Im X1, ...]; the two-channel
transform packs both channels in records of four; the complex forward
transform is (s/2)*ifft(x)."""
import os
import struct

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish  # noqa: E402

out = scratch_dir("fft")
run_windows("DISABLED_DspFFTInterop.*", out)
scale = 0.75


def packed(x):
    n = len(x)
    X = (scale / n) * np.conj(np.fft.rfft(x))
    p = np.empty(n)
    p[0], p[1] = X[0].real, X[n // 2].real
    p[2::2], p[3::2] = X[1:n // 2].real, X[1:n // 2].imag
    return p


data = open(os.path.join(out, "fft.bin"), "rb").read()
pos = 0
sizes = []
while pos < len(data):
    n = struct.unpack_from("<I", data, pos)[0]
    pos += 4

    def take(dtype, count):
        global pos
        a = np.frombuffer(data, dtype=dtype, count=count, offset=pos).astype(float)
        pos += count * np.dtype(dtype).itemsize
        return a

    x = take("<f8", 2 * n)
    d, r, two, c = take("<f8", n), take("<f4", n), take("<f4", 2 * n), take("<f4", 2 * n)
    xr = x[:n]
    want = packed(xr)
    peak = np.max(np.abs(want))
    check(np.max(np.abs(d - want)) < 1e-12 * max(1, peak) * np.log2(n), "n=%d real double" % n)
    xf = xr.astype(np.float32).astype(float)
    check(np.max(np.abs(r - packed(xf))) < 1e-5, "n=%d real float: %g" % (n, np.max(np.abs(r - packed(xf)))))
    L, R = x[0::2].astype(np.float32).astype(float), x[1::2].astype(np.float32).astype(float)
    pl, pr = packed(L), packed(R)
    recs = two.reshape(-1, 4)
    check(np.max(np.abs(recs[:, 0] - pl[0::2])) < 1e-5 and np.max(np.abs(recs[:, 2] - pl[1::2])) < 1e-5,
          "n=%d two-channel left" % n)
    check(np.max(np.abs(recs[:, 1] - pr[0::2])) < 1e-5 and np.max(np.abs(recs[:, 3] - pr[1::2])) < 1e-5,
          "n=%d two-channel right" % n)
    z = x.astype(np.float32).astype(float)
    zc = z[0::2] + 1j * z[1::2]
    Z = (scale / 2) * np.fft.ifft(zc)
    got = c[0::2] + 1j * c[1::2]
    check(np.max(np.abs(got - Z)) < 1e-5, "n=%d complex: %g" % (n, np.max(np.abs(got - Z))))
    sizes.append(n)

check(sizes == [4 << i for i in range(11)], "sizes %s" % sizes)
finish()
