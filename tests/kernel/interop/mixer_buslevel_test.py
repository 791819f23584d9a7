"""A bus level set before the mixer has its render source is heard: the
offline mix of a stereo-layout mixer whose bus was set to 0.5 first carries
the program's render 6.02 dB down, as numpy measures it against the render
itself (and sample for sample at half value, within the rounding)."""
import os
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("mixer_buslevel")
run_windows("MixerOfflineBusLevel.DISABLED_WritesTheMixAndTheRender", out)
mix = np.fromfile(os.path.join(out, "mix.raw"), dtype="<i2").astype(float)
render = np.fromfile(os.path.join(out, "render.raw"), dtype="<i2").astype(float)
check(len(mix) == len(render) and len(mix) > 0, "the mix has the render's length (%d, %d)" % (len(mix), len(render)))
if len(mix) == len(render) and len(mix) > 0:
    gain = 20 * np.log10(np.sqrt(np.mean(mix ** 2)) / np.sqrt(np.mean(render ** 2)))
    print("level of the mix against the render: %.3f dB" % gain)
    check(abs(gain - 20 * np.log10(0.5)) < 0.05, "the mix is 6.02 dB down (%.3f dB)" % gain)
    worst = np.max(np.abs(mix - render * 0.5))
    check(worst <= 1.0, "every sample is half the render's, within rounding (largest difference %.1f)" % worst)
finish()
