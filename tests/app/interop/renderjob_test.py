"""Files written by the render job, judged by numpy, sox and python's aifc.

The Windows side builds a three-track project (noise with volume and pan,
a sine with fades, noise with an offset), queues the render job with the
WAV type and a 24-bit template, with the AIFF type and the same template,
and with two buses and the built-in template of one mono file per bus
side; beside the files it writes the frames the play engine gives for each
bus when driven in the mixer's place.  The rendered samples must be those
frames exactly, at the file's sample size (floating values truncated
toward zero and saturated); sox must see the same peak and RMS as in a
reference file written here; the WAV file's cue points, labels and
region lengths, its INFO text and its 424-byte "scot" cart chunk are read
by a chunk walk written here."""
import os
import struct
import warnings
import wave

import numpy as np

from talun_interop import check, finish, riff_chunks, run_windows, scratch_dir, tool

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc

RATE = 44100
out = scratch_dir("renderjob")
run_windows("DISABLED_RenderJobFiles.*", out)

total_text, aiff_ext = open(os.path.join(out, "frames.txt")).read().split()
total = int(total_text)
check(total == round(1.9 * RATE), "the project is 1.9 s long (%d frames)" % total)


def floats(name):
    return np.fromfile(os.path.join(out, name), dtype="<f4").reshape(-1, 2)


def quantize(frames, bits):
    full = float(1 << (bits - 1))
    q = np.trunc(frames.astype(np.float32) * np.float32(full)).astype(np.int64)
    return np.clip(q, -full, full - 1).astype(np.int64)


chunks = riff_chunks


def pcm24(body):
    b = np.frombuffer(body, dtype=np.uint8).reshape(-1, 3).astype(np.int64)
    v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    return np.where(v >= 1 << 23, v - (1 << 24), v)


mix = floats("mix.f32")
check(len(mix) == total, "the play engine gave every frame of the mix")
expected = quantize(mix, 24)

# The 24-bit WAV file, walked chunk by chunk.
path = os.path.join(out, "mix24.wav")
data = open(path, "rb").read()
check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "mix24.wav is a WAV file")
check(struct.unpack("<I", data[4:8])[0] == len(data) - 8, "the RIFF size is the file's")
top = dict(chunks(data, 12, len(data)))
fmt = struct.unpack("<HHIIHH", top[b"fmt "][:16])
check(fmt == (1, 2, RATE, RATE * 6, 6, 24), "PCM stereo 24-bit at 44,100 Hz (%s)" % (fmt,))
samples = pcm24(top[b"data"]).reshape(-1, 2)
check(samples.shape == expected.shape, "%d frames rendered, %d expected" % (len(samples), len(expected)))
if samples.shape == expected.shape:
    diff = np.abs(samples - expected)
    check(diff.max() == 0, "the render equals the play engine's frames (largest difference %d at %d)"
          % (diff.max(), int(np.argmax(diff.max(axis=1)))))
    check(np.abs(expected).max() > 1 << 20, "the mix is not silence")

# sox sees the same levels as in a reference file of the expected samples.
ref = os.path.join(out, "reference24.wav")
with wave.open(ref, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(3)
    w.setframerate(RATE)
    raw = expected.astype("<i4").view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
    w.writeframes(raw)


def levels(p):
    _, err = tool("sox", p, "-n", "stats")
    keep = ("Pk lev dB", "RMS lev dB", "RMS Pk dB", "Samples read", "Bit-depth")
    return [" ".join(line.split()) for line in err.splitlines() if line.startswith(keep)]


rendered_levels, reference_levels = levels(path), levels(ref)
check(len(rendered_levels) >= 4, "sox stats reads the levels (%s)" % rendered_levels)
check(rendered_levels == reference_levels, "sox stats agree: %s and %s" % (rendered_levels, reference_levels))

# Markers and regions: cue points, their labels and the regions' lengths.
cue = top.get(b"cue ", b"")
count = struct.unpack("<I", cue[:4])[0] if len(cue) >= 4 else 0
points = {}
for i in range(count):
    ident, _, cid, _, _, offset = struct.unpack("<II4sIII", cue[4 + 24 * i:28 + 24 * i])
    points[ident] = offset
labels, lengths = {}, {}
for cid, body in chunks(data, 12, len(data)):
    if cid == b"LIST" and body[:4] == b"adtl":
        for sub, sbody in chunks(body, 4, len(body)):
            ident = struct.unpack("<I", sbody[:4])[0]
            if sub == b"labl":
                labels[ident] = sbody[4:].split(b"\0")[0].decode("latin-1")
            elif sub == b"ltxt":
                lengths[ident] = struct.unpack("<I", sbody[4:8])[0]
by_name = {labels.get(i): (points[i], lengths.get(i)) for i in points}
check(by_name.get("Verse") == (22050, None), "the marker Verse at 0.5 s (%s)" % by_name)
check(by_name.get("Intro") == (8820, 17640), "the region Intro from 0.2 s for 0.4 s (%s)" % by_name)
check("Past the end" not in by_name, "a region that leaves the range is not written")
check(count == 2, "two cue points (%d)" % count)

# The INFO text and the cart record.
info = [body for cid, body in chunks(data, 12, len(data)) if cid == b"LIST" and body[:4] == b"INFO"]
names = dict(chunks(info[0], 4, len(info[0]))) if info else {}
check(names.get(b"INAM", b"").rstrip(b"\0") == b"Three Tracks", "the project's title is the INFO name")
# PCM with a cart record: the aligned layout puts the 424-byte record in a
# 436-byte "scot" chunk (12 zero bytes after it) and the samples at 512.
scot = top.get(b"scot")
check(scot is not None and len(scot) == 436 and scot[424:] == bytes(12),
      "the scot chunk holds the 424-byte record and 12 zero bytes")
check(data.find(b"data") + 8 == 512, "the samples start at 512")
if scot is not None and len(scot) >= 424:
    scot = scot[:424]
    check(scot[2:19] == b"Render Test Title", "the cart's title is the project's")
    check(struct.unpack("<H", scot[80:82])[0] == RATE // 100, "the cart names the rate in hundreds")
    check(scot[82:83] == b"S", "the cart says stereo")

# The AIFF file: the same samples through python's aifc.
apath = os.path.join(out, "mix24." + aiff_ext)
with aifc.open(apath, "rb") as a:
    check((a.getnchannels(), a.getsampwidth(), a.getframerate()) == (2, 3, RATE), "AIFF stereo 24-bit 44,100 Hz")
    raw = np.frombuffer(a.readframes(a.getnframes()), dtype=np.uint8).reshape(-1, 3).astype(np.int64)
v = (raw[:, 0] << 16) | (raw[:, 1] << 8) | raw[:, 2]
aiff_samples = np.where(v >= 1 << 23, v - (1 << 24), v).reshape(-1, 2)
check(aiff_samples.shape == expected.shape and np.array_equal(aiff_samples, expected),
      "the AIFF file holds the same samples")

# One mono file per bus side, named after the bus.
for bus, letter in ((0, "A"), (1, "B")):
    frames = floats("bus%d.f32" % bus)
    for side, word in ((0, "Left"), (1, "Right")):
        name = "mono Bus %s %s.wav" % (letter, word)
        mpath = os.path.join(out, name)
        if not check(os.path.exists(mpath), name + " was written"):
            continue
        with wave.open(mpath, "rb") as w:
            check((w.getnchannels(), w.getsampwidth()) == (1, 2), name + " is mono 16-bit")
            got = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int64)
        want = quantize(frames, 16)[:, side]
        check(got.shape == want.shape and np.array_equal(got, want), name + " holds the bus's " + word.lower()
              + " channel")
        check(np.abs(want).max() > 1000, name + " is not silence")
check(not os.path.exists(os.path.join(out, "mono.wav")), "no file under the unsplit name")

finish()
