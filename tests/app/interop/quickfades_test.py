"""The quick fades at the edges that a split or a trim cuts into an
event's media, judged sample by sample by numpy.

The script writes 12 s of noise (16-bit stereo, 44.1 kHz) with python's
wave module; the Windows side builds three events on it, saves the
project, makes a split and two trims in that document and again in the
document read back from the saved file, and renders both through the play
engine.  numpy builds every expected frame from the source and the fades
the edits must leave: splitting the 10 s event with 1 s fades at 4 s
gives a left part of 4 s with its 1 s fade-in and a 10 ms quick fade-out,
and a right part of 6 s with a 10 ms quick fade-in and its 1 s fade-out;
an end trimmed inside the media gets a quick fade-out, a start trimmed
inside it a quick fade-in.  The fade-ins rise steeply and end flat, the
fade-outs start flat and fall steeply (the curves new events get)."""
import os
import wave

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir

RATE = 44100
QUICK = RATE // 100  # 10 ms
out = scratch_dir("quickfades")

rng = np.random.default_rng(73)
source = rng.integers(-12000, 12000, size=(12 * RATE, 2)).astype("<i2")
with wave.open(os.path.join(out, "source.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(source.tobytes())
src = source.astype(np.float64) / 32768.0

run_windows("DISABLED_QuickFades.*", out)


def read_float_wav(path):
    data = open(path, "rb").read()
    at, frames = 12, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if cid == b"data":
            frames = np.frombuffer(data[at + 8:at + 8 + size], dtype="<f4")
        at += 8 + size + (size & 1)
    return frames.reshape(-1, 2).astype(np.float64)


def rise(n):
    """A fade-in over n frames: steep start, flat end."""
    t = np.arange(n) / n
    return 1.0 - (1.0 - t) ** 2


def fall(n):
    """A fade-out over n frames: flat start, steep end."""
    t = np.arange(n) / n
    return 1.0 - t * t


# (start s, end s, offset into the source s, fade-in frames, fade-out frames)
PARTS = [
    ("the left part of the split", 0, 4, 0, RATE, QUICK),
    ("the right part of the split", 4, 10, 4, QUICK, RATE),
    ("the event trimmed at its end", 11, 13, 1, 0, QUICK),
    ("the event trimmed at its start", 15.5, 18, 0.5, QUICK, 0),
]
expected = np.zeros((18 * RATE, 2))
for _, start, end, offset, fin, fout in PARTS:
    a, b, o = int(start * RATE), int(end * RATE), int(offset * RATE)
    level = np.ones(b - a)
    if fin:
        level[:fin] = rise(fin)
    if fout:
        level[-fout:] = fall(fout)
    expected[a:b] += src[o:o + b - a] * level[:, None]

for name in ("fresh", "reopened"):
    got = read_float_wav(os.path.join(out, name + ".wav"))
    if not check(got.shape == expected.shape, "%s: 18 s of stereo (%s)" % (name, got.shape)):
        continue
    for part, start, end, offset, fin, fout in PARTS:
        a, b = int(start * RATE), int(end * RATE)
        err = float(np.max(np.abs(got[a:b] - expected[a:b])))
        check(err <= 1e-5, "%s: %s plays its media with its fades, frame by frame (largest difference %.2e)"
              % (name, part, err))
    # No step at a cut: the last frame before each cut and the first after it
    # are within one quick fade's last step of silence.
    for cut in (4 * RATE, 13 * RATE):
        edge = float(np.max(np.abs(got[cut - 1])))
        check(edge < 0.4 * (1.0 - ((QUICK - 1.0) / QUICK) ** 2), "%s: the frame before %.1f s is faded out (%.5f)" % (name, cut / RATE, edge))
    for cut in (4 * RATE, int(15.5 * RATE)):
        edge = float(np.max(np.abs(got[cut])))
        check(edge < 1e-6, "%s: the frame at %.1f s starts from silence (%.5f)" % (name, cut / RATE, edge))
    gaps = np.concatenate([got[10 * RATE:11 * RATE], got[13 * RATE:int(15.5 * RATE)]])
    check(float(np.max(np.abs(gaps))) == 0.0, "%s: the gaps between the events are silent" % name)
finish()
