"""The FIR designer's Parks-McClellan exchange against scipy.signal.remez
with the same bands, desired values, weights and grid density 16."""
import os

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402
from scipy import signal  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish  # noqa: E402

out = scratch_dir("firdesign")
run_windows("DISABLED_DspFirInterop.*", out)
count = 0
for line in open(os.path.join(out, "remez.txt")).read().splitlines():
    v = line.split()
    n, bands = int(v[0]), int(v[1])
    edges = [float(x) for x in v[2:2 + 2 * bands]]
    rest = [float(x) for x in v[2 + 2 * bands:]]
    desired = rest[0:2 * bands:2]
    weight = rest[1:2 * bands:2]
    ours = np.array(rest[2 * bands:])
    ref = signal.remez(n, edges, desired, weight=weight, grid_density=16, fs=1)
    err = np.max(np.abs(ours - ref))
    check(len(ours) == n, "n=%d: %d coefficients" % (n, len(ours)))
    check(err < 1e-4, "n=%d bands %s: coefficients differ by %g" % (n, edges, err))
    # And the same ripple: compare the largest weighted error over the bands.
    w, ho = signal.freqz(ours, worN=8192, fs=1)
    _, hr = signal.freqz(ref, worN=8192, fs=1)
    dev_o = dev_r = 0
    for b in range(bands):
        sel = (w >= edges[2 * b]) & (w <= edges[2 * b + 1])
        dev_o = max(dev_o, weight[b] * np.max(np.abs(np.abs(ho[sel]) - desired[b])))
        dev_r = max(dev_r, weight[b] * np.max(np.abs(np.abs(hr[sel]) - desired[b])))
    check(dev_o < dev_r * 1.02 + 1e-9, "n=%d: deviation %.6g vs scipy %.6g" % (n, dev_o, dev_r))
    print("n=%d: max coefficient difference %.2g, deviation %.6g (scipy %.6g)" % (n, err, dev_o, dev_r))
    count += 1
check(count == 5, "designs read: %d" % count)
finish()
