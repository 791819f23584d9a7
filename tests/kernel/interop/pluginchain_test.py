"""A sine through chains of the 16-bit test gain plug-in in a float stereo
44.1 kHz graph, judged with numpy: one plug-in gives 0.5 x the input within
one 16-bit step, three give 0.125 x, and a bypassed one passes the input
bit for bit."""
import os

import numpy as np

import talun_interop as ti

out = ti.scratch_dir("pluginchain")
ti.run_windows("DISABLED_PluginChainFiles.*", out)


def load(name):
    return np.fromfile(os.path.join(out, name), dtype="<f4")


source = load("input.f32")
lsb = 1.0 / 32768
ti.check(source.size == 13230 * 2, "the input is one 0.3 s buffer of stereo frames")
for name, gain in (("half.f32", 0.5), ("eighth.f32", 0.125)):
    result = load(name)
    ti.check(result.size == source.size, name + " has every frame")
    if result.size == source.size:
        error = np.max(np.abs(result.astype(np.float64) - gain * source.astype(np.float64)))
        ti.check(error <= lsb, "%s within one 16-bit step of %g x (%.3g)" % (name, gain, error))
        ti.check(np.max(np.abs(result)) > 0.7 * gain, name + " carries the sine")
bypassed = load("bypassed.f32")
ti.check(bypassed.tobytes() == source.tobytes(), "the bypassed chain is bit-exact")
ti.finish()
