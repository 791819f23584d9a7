"""The preview plays beside the timeline on the same output: a 660 Hz
preview starts alone, a 440 Hz timeline joins it for 1.5 s and stops, and
the preview plays on for 1.5 s.  In the ALSA file sink the spectrum of
every quarter second shows the 660 Hz preview first alone, then with the
440 Hz timeline, then alone again: stopping the timeline leaves the preview
sounding."""
import os
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import alsa_file_sink, scratch_dir, run_windows, check, finish

RATE = 44100
WINDOW = RATE // 4

out = scratch_dir("mixer_preview")
home, sink = alsa_file_sink(out)
run_windows("MixerPreview.DISABLED_*", out, extra_env={"HOME": home})

check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("played %d frames (%.2f s)" % (len(played), len(played) / RATE))


def level(spectrum, hz):
    """Magnitude near a frequency, relative to the window's strongest bin."""
    k = int(round(hz * WINDOW / RATE))
    return spectrum[k - 2:k + 3].max() / max(spectrum.max(), 1e-9)


# One label per quarter second of sound: which of the two tones it holds.
labels = []
x = played[:, 0].astype(float) / 32768.0
for start in range(0, len(x) - WINDOW + 1, WINDOW):
    w = x[start:start + WINDOW]
    if np.sqrt(np.mean(w ** 2)) < 0.01:
        labels.append("-")
        continue
    spectrum = np.abs(np.fft.rfft(w * np.hanning(WINDOW)))
    has660 = level(spectrum, 660.0) > 0.3
    has440 = level(spectrum, 440.0) > 0.3
    # Nothing but the two tones: every other bin is far below them.
    k440, k660 = int(round(440.0 * WINDOW / RATE)), int(round(660.0 * WINDOW / RATE))
    rest = spectrum.copy()
    rest[k440 - 8:k440 + 9] = 0
    rest[k660 - 8:k660 + 9] = 0
    clean = rest.max() / max(spectrum.max(), 1e-9) < 0.05
    labels.append(("P" if has660 else "") + ("T" if has440 else "") + ("" if clean else "?"))
text = " ".join(labels)
print("quarter seconds:", text)

sound = [l for l in labels if l != "-"]
check(len(sound) >= 12, "about 4 s of sound reached the sink (%d quarter seconds)" % len(sound))
check("?" not in text, "no window holds anything but the two tones")
check(all("P" in l for l in sound), "the 660 Hz preview sounds from start to end")
both = [i for i, l in enumerate(sound) if l == "PT"]
check(len(both) >= 3, "the timeline sounds beside the preview for a while (%d quarter seconds)" % len(both))
if both:
    first, last = both[0], both[-1]
    check(first >= 2, "the preview played alone before the timeline joined")
    check(all(l == "PT" for l in sound[first + 1:last]), "both sound together without a gap")
    after = sound[last + 1:]
    check(len(after) >= 4 and all(l == "P" for l in after),
          "after the timeline stopped the preview plays on alone (%s)" % " ".join(after))
finish()
