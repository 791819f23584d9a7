"""A loop recording of three passes of one second: the take file holds the
passes one after the other, and its summary information marks each pass as
a region.  python's wave module and sox read the take; a walk of its RIFF
chunks finds three cue points at the passes' starts, their lengths in the
"ltxt" chunks and the names "Record Take 1" to "Record Take 3" in the
"labl" chunks of the "adtl" list."""
import os
import struct
import wave

from talun_interop import check, finish, run_windows, scratch_dir, tool

RATE = 44100
out = scratch_dir("recordloop")
run_windows("RecordTake.DISABLED_WritesALoopTake", out)
take = os.path.join(out, "Vox Recording 1.wav")
raw = open(take, "rb").read()

with wave.open(take, "rb") as w:
    check((w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (2, 2, RATE, 3 * RATE),
          "wave reads three passes of 16-bit stereo")
samples, _ = tool("sox", "--i", "-s", take)
check(samples.strip() == str(3 * RATE), "sox counts %s samples" % samples.strip())

# The top-level chunks, and the sub-chunks of the "adtl" list.
chunks = {}
at = 12
while at + 8 <= len(raw):
    cid, size = struct.unpack_from("<4sI", raw, at)
    chunks.setdefault(cid, []).append(raw[at + 8:at + 8 + size])
    at += 8 + size + (size & 1)
check(b"cue " in chunks, "a cue chunk: %r" % sorted(chunks))
points = {}
if b"cue " in chunks:
    cue = chunks[b"cue "][0]
    count = struct.unpack_from("<I", cue, 0)[0]
    for i in range(count):
        pid, _, fcc, _, _, offset = struct.unpack_from("<II4sIII", cue, 4 + 24 * i)
        points[pid] = offset
check(sorted(points.values()) == [0, RATE, 2 * RATE], "cue points at the passes' starts: %r" % points)
lengths, names = {}, {}
for body in chunks.get(b"LIST", []):
    if body[:4] != b"adtl":
        continue
    at = 4
    while at + 8 <= len(body):
        cid, size = struct.unpack_from("<4sI", body, at)
        data = body[at + 8:at + 8 + size]
        if cid == b"ltxt":
            pid, length = struct.unpack_from("<II", data, 0)
            lengths[pid] = length
        elif cid == b"labl":
            names[struct.unpack_from("<I", data, 0)[0]] = data[4:].split(b"\0")[0].decode("ascii", "replace")
        at += 8 + size + (size & 1)
regions = sorted((points.get(pid, -1), lengths.get(pid), names.get(pid)) for pid in points)
print("regions:", regions)
check(regions == [(j * RATE, RATE, "Record Take %d" % (j + 1)) for j in range(3)],
      "three regions of one pass each, named after the pass")
finish()
