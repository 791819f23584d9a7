"""Markers, regions, texts and the cart record of WAV files, checked by a
chunk walker written here from the published RIFF/WAVE layout.

Reads: WAV files made by sox, ffmpeg and python's wave, with "cue " and
"LIST"/"adtl" chunks in the layouts other writers use (any cue ids, "note"
chunks, odd labels, markers before or after the samples), must read back
as the chunks say: positions = sample / rate x 10^7 + 0.5, numbered in file
order, "ltxt" points as regions.  Writes: the library's file must hold
"cue " offsets = position x rate / 10^7 + 0.5, "ltxt" for regions, "labl"
for names, "INFO" texts, a 424-byte cart record, and its data at 44 (512
with a cart record); after the in-place update the walker reads the new
markers and the data chunk's md5 is unchanged.
"""
import hashlib
import os
import struct
import subprocess
import wave

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("wavmeta")
P = lambda name: os.path.join(out, name)


def chunks(data):
    """The top-level chunks: (id, data offset, size); LIST ids carry their type."""
    riff, size, form = struct.unpack("<4sI4s", data[:12])
    assert riff == b"RIFF" and form == b"WAVE"
    pos, found = 12, []
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        if cid == b"LIST":
            cid = b"LIST/" + data[pos + 8:pos + 12]
        found.append((cid, pos + 8, size))
        pos += 8 + size + (size & 1)
    return found, pos


def chunk(cid, body):
    return struct.pack("<4sI", cid, len(body)) + body + (b"\0" if len(body) & 1 else b"")


def sub_chunks(body):
    pos, found = 0, []
    while pos + 8 <= len(body):
        cid, size = struct.unpack("<4sI", body[pos:pos + 8])
        found.append((cid, body[pos + 8:pos + 8 + size]))
        pos += 8 + size + (size & 1)
    return found


def walk(path):
    """Markers as the published layout gives them: {cue id: [sample, name, length or None]}."""
    data = open(path, "rb").read()
    found, end = chunks(data)
    info = {cid: (at, size) for cid, at, size in reversed(found)}
    marks, texts = {}, {}
    if b"cue " in info:
        at, size = info[b"cue "]
        n, = struct.unpack("<I", data[at:at + 4])
        check(size == 4 + 24 * n, "%s: cue size %d for %d points" % (path, size, n))
        for i in range(n):
            cid, pos, fcc, cstart, bstart, offset = struct.unpack("<II4sIII", data[at + 4 + 24 * i:at + 28 + 24 * i])
            check(fcc == b"data" and cstart == 0 and bstart == 0 and pos == offset, "%s: cue point %d" % (path, i))
            marks[cid] = [offset, "", None]
    if b"LIST/adtl" in info:
        at, size = info[b"LIST/adtl"]
        for cid, body in sub_chunks(data[at + 4:at + size]):
            ident, = struct.unpack("<I", body[:4])
            if cid == b"labl":
                check(body[-1:] == b"\0", "%s: label without its terminator" % path)
                marks[ident][1] = body[4:-1].decode("latin-1")
            elif cid == b"ltxt":
                check(len(body) == 20 and body[8:12] == b"rgn ", "%s: ltxt layout" % path)
                marks[ident][2], = struct.unpack("<I", body[4:8])
    if b"LIST/INFO" in info:
        at, size = info[b"LIST/INFO"]
        for cid, body in sub_chunks(data[at + 4:at + size]):
            check(body[-1:] == b"\0", "%s: INFO text without its terminator" % path)
            texts[cid] = body[:-1].decode("latin-1")
    return data, found, end, marks, texts


def data_of(data, found):
    at, size = [(a, s) for cid, a, s in found if cid == b"data"][0]
    return at, data[at:at + size]


# Inputs: the audio of sox, ffmpeg and python's wave; markers as other
# writers lay them out.
tool("sox", "-n", "-r", "22050", "-c", "1", "-b", "16", P("sox.wav"), "synth", "1.0", "sine", "440")
tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=0.5",
     "-ac", "2", "-metadata", "title=ffmpeg", P("ffmpeg.wav"))
with wave.open(P("pywave.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(1)
    w.setframerate(8000)
    w.writeframes(np.random.default_rng(3).integers(0, 256, 8001, dtype=np.uint8).tobytes())


def cue(points):
    body = struct.pack("<I", len(points))
    for cid, sample in points:
        body += struct.pack("<II4sIII", cid, sample, b"data", 0, 0, sample)
    return chunk(b"cue ", body)


def adtl(parts):
    return chunk(b"LIST", b"adtl" + b"".join(parts))


def labl(cid, text, kind=b"labl"):
    return chunk(kind, struct.pack("<I", cid) + text + b"\0")


def ltxt(cid, length):
    return chunk(b"ltxt", struct.pack("<II4sHHHH", cid, length, b"rgn ", 0, 0, 0, 0))


def with_markers(src, dst, meta, before):
    data = open(src, "rb").read()
    found, _ = chunks(data)
    body = b"WAVE"
    for cid, at, size in found:
        raw = chunk(cid[:4], data[at:at + size])
        if cid == b"data" and before:
            body += meta
        body += raw
    if not before:
        body += meta
    open(dst, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


CASES = {
    # name: source, rate, points [(id, sample)], adtl parts, before data
    "in_sox.wav": ("sox.wav", 22050, [(5, 0), (9, 11025), (2, 22049)],
                   [labl(9, b"Half"), labl(5, b"Even"), ltxt(2, 1)], False),
    "in_ffmpeg.wav": ("ffmpeg.wav", 44100, [(1, 4410), (2, 13230)],
                      [labl(1, b"note chunk next", b"note"), labl(1, b"Tenth"), ltxt(1, 8820)], True),
    "in_pywave.wav": ("pywave.wav", 8000, [(100, 7999), (101, 1)], [labl(101, b"Odd label")], False),
    "in_pywave_nonames.wav": ("pywave.wav", 8000, [(1, 4000)], [], False),
}
for name, (src, rate, points, parts, before) in CASES.items():
    meta = cue(points) + (adtl(parts) if parts else b"")
    with_markers(P(src), P(name), meta, before)

run_windows("DISABLED_WavMetaInterop.*", out)

for name, (src, rate, points, parts, before) in CASES.items():
    _, _, _, marks, _ = walk(P(name))
    lines = open(P(name + ".markers")).read().splitlines()
    check(len(lines) == len(points), "%s: %d markers read, %d in the file" % (name, len(lines), len(points)))
    for i, (line, (cid, sample)) in enumerate(zip(lines, points)):
        number, position, length, flags, *label = line.split("\t")
        _, text, samples = marks[cid]
        want = [str(i + 1), str(int(sample / rate * 1e7 + 0.5)),
                str(int(samples / rate * 1e7 + 0.5)) if samples is not None else "0",
                "1" if samples is not None else "0", text]
        check([number, position, length, flags, label[0] if label else ""] == want,
              "%s: marker %d read as %r, the file says %r" % (name, i, line, want))

SECOND = 10 ** 7
WRITTEN = [(0, 0, ""), (SECOND // 3, 0, ""), (7 * SECOND // 10 + 104, SECOND, "region"),
           (3 * SECOND // 2, SECOND // 4, "region"), (19 * SECOND // 10, 0, "")]
NAMES = ["Start", "Third", "Odd", "", ""]
RATE = 48000


def sample(position):
    return int(position * RATE / 10 ** 7 + 0.5)


for name, data_start in (("out_meta.wav", 44), ("out_meta_cart.wav", 512)):
    data, found, end, marks, texts = walk(P(name))
    check(end == len(data) and struct.unpack("<I", data[4:8])[0] == len(data) - 8,
          "%s: the chunks end at %d of %d bytes" % (name, end, len(data)))
    ids = [cid for cid, _, _ in found]
    want_ids = [b"fmt ", b"scot", b"data", b"cue ", b"LIST/adtl", b"LIST/INFO"]
    if data_start == 44:
        want_ids.remove(b"scot")
    check(ids == want_ids, "%s: chunks %r" % (name, ids))
    at, samples = data_of(data, found)
    check(at == data_start, "%s: data at %d" % (name, at))
    check(len(samples) == (RATE * 2 + 7) * 4, "%s: %d data bytes" % (name, len(samples)))
    check(sorted(marks) == [1, 2, 3, 4, 5], "%s: cue ids %r" % (name, sorted(marks)))
    for i, (position, length, kind) in enumerate(WRITTEN):
        got = marks[i + 1]
        want = [sample(position), NAMES[i],
                sample(position + length) - sample(position) if kind else None]
        check(got == want, "%s: cue point %d is %r, want %r" % (name, i + 1, got, want))
    check(texts == {b"ICMT": "Written by the file library", b"INAM": "Even"}, "%s: INFO %r" % (name, texts))
    if data_start == 512:
        scot = [(a, s) for cid, a, s in found if cid == b"scot"][0]
        check(scot[1] == 436 and data[scot[0] + 2:scot[0] + 12] == b"Cart title",
              "%s: scot of %d bytes" % (name, scot[1]))
        check(data[scot[0] + 424:scot[0] + 436] == b"\0" * 12, "%s: the scot filler" % name)
    # The tools read the samples where the walker finds them.
    check(tool("soxi", "-s", P(name))[0].strip() == str(RATE * 2 + 7), "%s: soxi length" % name)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P(name), "-f", "s16le", "-"], stdout=subprocess.PIPE,
                         check=True).stdout
    check(raw == samples, "%s: ffmpeg decodes other samples" % name)

    # The update: new markers, the same samples at the same place.
    upd = name.replace(".wav", "_updated.wav")
    data2, found2, end2, marks2, texts2 = walk(P(upd))
    check(end2 == len(data2) and struct.unpack("<I", data2[4:8])[0] == len(data2) - 8,
          "%s: the chunks end at %d of %d bytes" % (upd, end2, len(data2)))
    at2, samples2 = data_of(data2, found2)
    check(at2 == at and hashlib.md5(samples2).hexdigest() == hashlib.md5(samples).hexdigest(),
          "%s: the data chunk moved or changed" % upd)
    check(marks2 == {1: [sample(SECOND // 4), "New marker", None],
                     2: [sample(SECOND), "New region", sample(SECOND + SECOND // 2) - sample(SECOND)]},
          "%s: markers after the update %r" % (upd, marks2))
    check(texts2 == texts, "%s: the texts changed" % upd)
    check([c for c, _, _ in found2].count(b"cue ") == 1, "%s: more than one cue chunk" % upd)

finish()
