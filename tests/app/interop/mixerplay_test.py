"""The Mixer window's meters follow the mix, and its fader sets the render.

A 2 s stereo sine of 1 kHz at -6 dBFS (written here with numpy and
python's wave module) plays on a track into bus A through the kernel's
transport and mixer into the ALSA file sink, with the Mixer window open.
The peak bus A's meter showed must read -6.0 dB within the meter's
resolution (0.1 dB).  Then bus A's fader is dragged twice: one undo step
"Bus A Level Change", and numpy finds the offline render after the drags
to be the render before them times bus A's new gain."""
import math
import os
import wave

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir

RATE = 44100
out = scratch_dir("mixerplay")
home, sink = alsa_file_sink(out)

amplitude = 10 ** (-6 / 20)
t = np.arange(2 * RATE) / RATE
tone = amplitude * np.sin(2 * np.pi * 1000 * t)
src = np.round(np.stack([tone, tone], axis=1) * 32767).astype("<i2")
with wave.open(os.path.join(out, "source.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(src.tobytes())

run_windows("DISABLED_MixerPlay.*", out, extra_env={"HOME": home})

loudest, after_stop, cleared = (float(v) for v in open(os.path.join(out, "meter.txt")).read().split())
shown = 20 * math.log10(loudest) if loudest > 0 else -math.inf
source_peak = 20 * math.log10(np.abs(src[:, 0]).max() / 32768)
print("meter peak %.3f dB, source peak %.3f dB, after the stop %.4f, cleared %.4f"
      % (shown, source_peak, after_stop, cleared))
check(abs(shown - (-6.0)) <= 0.1, "bus A's meter read -6.0 dB while playing (%.3f dB)" % shown)
check(cleared == 0.0, "clearing the meters resets them")

fields = open(os.path.join(out, "level.txt")).read().split(None, 3)
gain_l, gain_r, steps, name = float(fields[0]), float(fields[1]), int(fields[2]), fields[3].strip()
print("bus A gain %.6f %.6f after the drags, %d undo step(s), newest %r" % (gain_l, gain_r, steps, name))
check(0.0 < gain_l < 0.9, "the drags lowered bus A")
check(steps == 1 and name == "Bus A Level Change", "two drags make one undo step named \"Bus A Level Change\"")

before = np.fromfile(os.path.join(out, "before.raw"), dtype="<i2").reshape(-1, 2).astype(np.float64)
after = np.fromfile(os.path.join(out, "after.raw"), dtype="<i2").reshape(-1, 2).astype(np.float64)
check(len(before) == 2 * RATE and len(after) == 2 * RATE, "both renders hold 2 s")
check(np.abs(before).max() > 10000, "the render before the drags sounds at the source's level")
for ch, gain in ((0, gain_l), (1, gain_r)):
    b, a = before[:, ch], after[:, ch]
    ratio = float(np.dot(a, b) / np.dot(b, b))
    residual = np.abs(a - np.round(b * gain)).max()
    print("channel %d: render ratio %.6f, gain %.6f, largest difference %.1f" % (ch, ratio, gain, residual))
    check(abs(ratio - gain) < 2e-3, "channel %d of the render is scaled by bus A's gain" % ch)
    check(residual <= 2, "sample for sample within rounding (channel %d)" % ch)
finish()
