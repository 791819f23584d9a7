"""The Trimmer on a WAV with markers and regions, a marker added and saved,
and the selection played.

A 6 s stereo noise WAV is written here with a "cue " chunk and a
"LIST adtl" of "labl" and "ltxt" chunks (one marker, one region).  The
Windows half shows it in the Trimmer, writes what it read, clicks on the
waveform, presses M and clicks Save, drags a selection and presses Space:
the preview plays into the ALSA file sink of a private home.

Judged here: the marker and region the Trimmer read are the ones written;
a RIFF walk of the saved file finds the old cue points and the new one at
the frame the Trimmer gave, with the names; the "data" chunk's md5 is
unchanged; and the sink holds `sox a.wav ref.wav trim <start>s <length>s`
frame for frame (the preview's level aside) from the selection's first
frame on, and nothing from before the selection or after it."""
import hashlib
import os
import struct
import subprocess
import sys
import wave

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import talun_interop as t

RATE = 44100
out = t.scratch_dir("trimmer")
home, sink = t.alsa_file_sink(out)

rng = np.random.default_rng(57)
src = np.round(rng.uniform(-0.5, 0.5, (6 * RATE, 2)) * 32767).astype("<i2")
data = src.tobytes()


def chunk(cid, body):
    pad = b"\0" if len(body) & 1 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


MARKER = (1, RATE // 2, "Intro")            # id, frame, name
REGION = (2, 3 * RATE, RATE, "Verse")        # id, frame, length, name
fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
cue = struct.pack("<I", 2)
for cid, frame in ((MARKER[0], MARKER[1]), (REGION[0], REGION[1])):
    cue += struct.pack("<II4sIII", cid, frame, b"data", 0, 0, frame)
adtl = b"adtl"
adtl += chunk(b"labl", struct.pack("<I", MARKER[0]) + MARKER[2].encode() + b"\0")
adtl += chunk(b"labl", struct.pack("<I", REGION[0]) + REGION[3].encode() + b"\0")
adtl += chunk(b"ltxt", struct.pack("<II4sHHHH", REGION[0], REGION[2], b"rgn ", 0, 0, 0, 0))
body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", data) + chunk(b"cue ", cue) + chunk(b"LIST", adtl)
wav = os.path.join(out, "a.wav")
with open(wav, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
data_md5 = hashlib.md5(data).hexdigest()

t.run_windows("DISABLED_TrimmerSink.*", out, extra_env={"HOME": home})


def read_text(name):
    path = os.path.join(out, name)
    return open(path).read() if os.path.exists(path) else ""


# What the Trimmer read from the file.
read = sorted(line.split(" ", 3) for line in read_text("markers.txt").splitlines())
want = sorted([["marker", str(MARKER[1]), "0", MARKER[2]], ["region", str(REGION[1]), str(REGION[2]), REGION[3]]])
t.check(read == want, "the Trimmer read the marker and the region: %r" % read)


def riff_walk(path):
    """(chunks by id in order, cue points {id: frame}, labels {id: text}, ltxt {id: length})"""
    with open(path, "rb") as f:
        blob = f.read()
    chunks, cues, labels, lengths = [], {}, {}, {}
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        return chunks, cues, labels, lengths
    pos = 12
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        payload = blob[pos + 8:pos + 8 + size]
        chunks.append((cid, payload))
        if cid == b"cue ":
            n = struct.unpack("<I", payload[:4])[0]
            for i in range(n):
                cid_, _, _, _, _, offset = struct.unpack("<II4sIII", payload[4 + 24 * i:28 + 24 * i])
                cues[cid_] = offset
        if cid == b"LIST" and payload[:4] == b"adtl":
            p = 4
            while p + 8 <= len(payload):
                sid, ssize = payload[p:p + 4], struct.unpack("<I", payload[p + 4:p + 8])[0]
                sub = payload[p + 8:p + 8 + ssize]
                if sid == b"labl":
                    labels[struct.unpack("<I", sub[:4])[0]] = sub[4:].split(b"\0")[0].decode("latin-1")
                if sid == b"ltxt":
                    lengths[struct.unpack("<I", sub[:4])[0]] = struct.unpack("<I", sub[4:8])[0]
                p += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)
    return chunks, cues, labels, lengths


chunks, cues, labels, lengths = riff_walk(wav)
datas = [p for c, p in chunks if c == b"data"]
t.check(len(datas) == 1 and hashlib.md5(datas[0]).hexdigest() == data_md5, "the data chunk is unchanged")
added = read_text("added.txt").strip()
t.check(added.isdigit(), "the Windows half gave the added marker's frame")
points = sorted((frame, labels.get(cid, ""), lengths.get(cid, 0)) for cid, frame in cues.items())
print("cue points after the save:", points)
t.check(len(points) == 3, "three cue points: %r" % points)
t.check((MARKER[1], MARKER[2], 0) in points, "the old marker is kept")
t.check((REGION[1], REGION[3], REGION[2]) in points, "the old region is kept with its length")
if added.isdigit():
    new = [p for p in points if p[0] == int(added) and p[1].startswith("Marker")]
    t.check(len(new) == 1, "the new marker is at frame %s: %r" % (added, points))

# The played selection against sox's trim of the same range.
sel = read_text("selection.txt").split()
t.check(len(sel) == 2, "the Windows half gave the selection")
t.check(os.path.exists(sink), "the sink file was written")
if len(sel) == 2 and os.path.exists(sink):
    start, length = int(sel[0]), int(sel[1])
    ref_path = os.path.join(out, "ref.wav")
    subprocess.run(["sox", wav, ref_path, "trim", "%ds" % start, "%ds" % length], check=True)
    with wave.open(ref_path) as w:
        ref = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)
    t.check(len(ref) == length, "sox cut %d frames" % len(ref))
    played = np.fromfile(sink, dtype="<i2").reshape(-1, 2).astype(np.float64)
    sound = np.nonzero(np.abs(played).max(axis=1) > 0)[0]
    print("played %d frames, %d sounding; selection %d +%d" % (len(played), len(sound), start, length))
    t.check(len(sound) > 0, "something sounded")
    if len(sound):
        # The transport stops the preview port at the selection's end by its
        # clock, so the device's last buffer (up to 50 ms) may not reach the
        # sink; everything that sounded must be the selection's frames from
        # its first one on, frame for frame.
        first, last = int(sound[0]), int(sound[-1]) + 1
        n = last - first
        t.check(length - RATE // 20 <= n <= length, "the sound lasts the selection (%d of %d frames)" % (n, length))
        piece = played[first:last]
        if 0 < n <= len(ref):
            part = ref[:n]
            gain = float((piece * part).sum() / (part * part).sum())
            residual = float(np.abs(piece - gain * part).max())
            print("gain %.4f, largest residual %.2f over %d frames" % (gain, residual, n))
            t.check(gain > 0.3, "the selection's frames are there (gain %.3f)" % gain)
            t.check(residual <= 2 + 0.001 * 32767, "frame for frame (largest residual %.2f)" % residual)
            for what, other in (("before", src[start - n:start]), ("after", src[start + length:start + length + n])):
                o = other.astype(np.float64)
                if len(o) == n:
                    g = float((piece * o).sum() / (o * o).sum())
                    t.check(abs(g) < 0.2, "the sink does not hold the frames %s the selection (%.3f)" % (what, g))
t.finish()
