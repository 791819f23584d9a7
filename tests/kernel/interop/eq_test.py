"""Equaliser bands measured with numpy: the response computed from each
band's impulse response shows the band's gain at its centre (peak) or in
its shelf, unity far from it, and a notch for -100 dB."""
import os

import scipy_env

scipy_env.require()

import numpy as np  # noqa: E402

from talun_interop import scratch_dir, run_windows, check, finish  # noqa: E402

out = scratch_dir("eq")
run_windows("DISABLED_DspEqualizerInterop.*", out)
rate = 44100.0


def response_db(h, f):
    n = np.arange(len(h))
    H = np.sum(h * np.exp(-2j * np.pi * f * n / rate))
    return 20 * np.log10(max(abs(H), 1e-12))


for line in open(os.path.join(out, "eq.txt")).read().splitlines():
    v = line.split()
    kind, freq, gain, width = int(v[0]), float(v[1]), float(v[2]), float(v[3])
    h = np.array([float(x) for x in v[4:]])
    check(abs(h[-1000:]).max() < 1e-9, "band %s: impulse response decays" % v[:4])
    name = "type %d %g Hz %g dB" % (kind, freq, gain)
    if kind == 1:
        # Centre: geometric mean of the pre-warped band edges.
        r = 2 ** (width / 2)
        centre = np.arctan(np.sqrt(np.tan(np.pi * freq / r / rate) * np.tan(np.pi * freq * r / rate))) / np.pi * rate
        check(abs(centre - freq) < 0.03 * freq, name + ": centre %.1f Hz" % centre)
        at = response_db(h, centre)
        if gain > -100:
            check(abs(at - gain) < 0.1, name + ": %.3f dB at the centre" % at)
        else:
            check(at < -60, name + ": notch depth %.1f dB" % at)
        for far in (freq / 2 ** (width * 3), min(freq * 2 ** (width * 3), 21000)):
            g = response_db(h, far)
            check(abs(g) < abs(gain if gain > -100 else 40) * 0.25 + 0.2, name + ": %.2f dB at %g Hz" % (g, far))
    else:
        inside = 10.0 if kind == 0 else 22000.0
        outside = 20000.0 if kind == 0 else 20.0
        gi, go = response_db(h, inside), response_db(h, outside)
        if gain > -100:
            check(abs(gi - gain) < 0.1, name + ": shelf %.3f dB" % gi)
        else:
            check(gi < -30, name + ": removed shelf at %.1f dB" % gi)
        check(abs(go) < 0.5, name + ": %.3f dB outside the shelf" % go)
        # Half the shelf gain (in amplitude terms) near the corner.
        gc = response_db(h, freq)
        check(min(0, gain) - 0.1 <= gc <= max(0, gain) + 0.1, name + ": %.3f dB at the corner" % gc)

finish()
