"""The Explorer's preview of a file plays it through the sound card: a
WAV of a 440 Hz tone written here, previewed by the Windows side into the
ALSA file sink of a private home, is in the sink: its strongest frequency
is 440 Hz, it lasts about as long as the file, and its level is the
file's."""
import os
import struct
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as t

RATE = 44100
SECONDS = 1.5

out = t.scratch_dir("explorerpreview")
home, sink = t.alsa_file_sink(out)
n = int(RATE * SECONDS)
tone = (0.5 * 32767 * np.sin(2 * np.pi * 440 * np.arange(n) / RATE)).astype("<i2")
stereo = np.repeat(tone[:, None], 2, axis=1)
data = stereo.tobytes()
fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
with open(os.path.join(out, "tone.wav"), "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)

t.run_windows("DISABLED_ExplorerPreview.*", out, extra_env={"HOME": home})

t.check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("played %d frames (%.2f s)" % (len(played), len(played) / RATE))
loud = np.nonzero(np.abs(played[:, 0].astype(int)) > 1000)[0]
t.check(len(loud) > 0, "the tone reached the sink")
if len(loud):
    span = (loud[-1] - loud[0]) / RATE
    t.check(abs(span - SECONDS) < 0.1, "the tone lasts %.3f s, the file %.3f s" % (span, SECONDS))
    part = played[loud[0]:loud[-1], 0].astype(float)
    spectrum = np.abs(np.fft.rfft(part))
    peak = np.fft.rfftfreq(len(part), 1.0 / RATE)[int(np.argmax(spectrum))]
    t.check(abs(peak - 440) < 3, "strongest frequency %.1f Hz" % peak)
    rms, want = np.sqrt(np.mean(part ** 2)), 0.5 * 32767 / np.sqrt(2)
    t.check(abs(20 * np.log10(rms / want)) < 1.0, "level %.1f dB from the file's" % (20 * np.log10(rms / want)))
t.finish()
