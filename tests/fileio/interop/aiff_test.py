"""AIFF and AIFC files of sox and ffmpeg read through the file library,
and AIFF files the library wrote read by python's aifc, sox and ffprobe.

Reads: the stream information must equal aifc's parameters (whole bytes
per sample), and every frame handed out must carry the values aifc reads
(big-endian, or little-endian for "sowt").  Writes: aifc, soxi and ffprobe
must see the format written, the samples must be the source's values at
the written size, and the 80-bit rate in "COMM" must be the bytes python's
own float decomposition gives (44100 Hz: 40 0E AC 44 00 00 00 00 00 00).
"""
import aifc
import json
import math
import os
import struct
import subprocess
import warnings

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

warnings.simplefilter("ignore", DeprecationWarning)
out = scratch_dir("aiff")
P = lambda name: os.path.join(out, name)


def ints(raw, width, big, signed=True):
    """Samples of width bytes as int64."""
    b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, width).astype(np.int64)
    if big:
        b = b[:, ::-1]
    v = np.zeros(len(b), dtype=np.int64)
    for i in range(width):
        v |= b[:, i] << (8 * i)
    if signed:
        v = np.where(v >= 1 << (8 * width - 1), v - (1 << (8 * width)), v)
    return v


# Inputs made by sox (AIFF, and AIFC with "NONE").
for bits, ch, rate, ext in ((8, 1, 8000, "aiff"), (16, 2, 44100, "aiff"), (24, 2, 48000, "aif"),
                            (32, 6, 96000, "aiff"), (16, 4, 192000, "aifc"), (24, 1, 22050, "aifc")):
    tool("sox", "-n", "-r", str(rate), "-c", str(ch), "-b", str(bits), "-e", "signed-integer",
         P("in_sox_%d_%d_%d.%s" % (bits, ch, rate, ext)), "synth", "0.0731", "sine", "300-3000", "gain", "-3")
# Inputs made by ffmpeg: big-endian AIFF, and "sowt" AIFC.
for codec, ch, rate, ext in (("pcm_s8", 1, 11025, "aif"), ("pcm_s16be", 2, 32000, "aif"),
                             ("pcm_s24be", 3, 96000, "aif"), ("pcm_s32be", 2, 176400, "aif"),
                             ("pcm_s16le", 2, 48000, "aifc"), ("pcm_s16be", 5, 8000, "aif")):
    tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "sine=frequency=500:sample_rate=%d:duration=0.0613" % rate, "-ac", str(ch), "-c:a", codec,
         P("in_ffmpeg_%s_%d_%d.%s" % (codec, ch, rate, ext)))

# Sources of the written files: a sweep at full scale as little-endian PCM.
rng = np.random.default_rng(11)
for bits, ch in ((16, 2), (16, 1), (16, 6), (32, 2)):
    n = 3001 * ch
    dt = np.int16 if bits == 16 else np.int32
    lim = np.iinfo(dt)
    v = rng.integers(lim.min, lim.max, n, dtype=np.int64, endpoint=True).astype(dt)
    v[:4] = [lim.min, lim.max, 0, -1][:4]
    open(P("src_%d_%d.raw" % (bits, ch)), "wb").write(v.astype("<" + np.dtype(dt).str[1:]).tobytes())

run_windows("DISABLED_AiffInterop.*", out)

names = sorted(n for n in os.listdir(out) if n.startswith("in_") and not n.endswith(".reads"))
info = {}
for line in open(P("read.txt")).read().splitlines():
    name, *fields = line.split()
    info[name] = [int(x) for x in fields]
check(len(names) == 12 and set(names) == set(info), "read %d of %d files" % (len(info), len(names)))
for name in names:
    if name not in info:
        continue
    tag, ch, rate, bits, frames = info[name]
    with aifc.open(P(name), "rb") as a:
        want = [a.getnchannels(), a.getframerate(), 8 * a.getsampwidth(), a.getnframes()]
        comp = a.getcomptype()
        ref = a.readframes(a.getnframes())
    want_tag = 0xFE01 if want[2] == 8 else (1 if comp == b"sowt" else 0xFE02)
    check([tag, ch, rate, bits, frames] == [want_tag] + want,
          "%s: stream info %r, aifc %r" % (name, info[name], [want_tag] + want))
    width = bits // 8
    reads = open(P(name + ".reads"), "rb").read()
    mine = ints(reads, width, big=tag != 1)
    theirs = ints(ref, width, big=True)
    check(len(mine) == len(theirs) and np.array_equal(mine, theirs),
          "%s: samples differ from aifc (%d and %d samples)" % (name, len(mine), len(theirs)))

def extended(rate):
    """The 80-bit extended bytes of a positive integer: exponent with bias
    16383, then the 64-bit mantissa with its integer bit."""
    m, e = math.frexp(rate)
    return struct.pack(">HQ", 16383 + e - 1, int(m * (1 << 64)))


check(extended(44100) == bytes.fromhex("400EAC44000000000000"), "the reference rate encoding is wrong")


def comm_rate(path):
    """The rate bytes of the file's COMM chunk, found by walking the chunks."""
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack(">4sI", data[pos:pos + 8])
        if cid == b"COMM":
            return data[pos + 16:pos + 26]
        pos += 8 + size + (size & 1)
    return b""


# Written files.
for bits, ch, rate, sbits in ((16, 2, 44100, 16), (8, 1, 8000, 16), (24, 6, 96000, 16), (32, 2, 192000, 32),
                              (16, 1, 11025, 16), (16, 2, 48000, 16), (24, 1, 22050, 16), (16, 2, 88200, 16)):
    path = P("out_%d_%d_%d.aif" % (bits, ch, rate))
    src = ints(open(P("src_%d_%d.raw" % (sbits, ch)), "rb").read(), sbits // 8, big=False)
    # Widening is exact; narrowing keeps the high bytes within one step.
    expect = src >> (sbits - bits) if bits < sbits else src << (bits - sbits)
    tol = 1 if bits < sbits else 0
    same = lambda a, b: len(a) == len(b) and np.max(np.abs(a - b)) <= tol
    check(comm_rate(path) == extended(rate), "%s: COMM rate bytes %s" % (path, comm_rate(path).hex()))
    with aifc.open(path, "rb") as a:
        got = [a.getnchannels(), 8 * a.getsampwidth(), a.getframerate(), a.getnframes()]
        check(got == [ch, bits, rate, 3001], "%s: aifc reads %r" % (path, got))
        samples = ints(a.readframes(a.getnframes()), bits // 8, big=True)
    check(same(samples, expect), "%s: samples differ from the source" % path)
    soxi = [tool("soxi", f, path)[0].strip() for f in ("-c", "-r", "-b", "-s", "-t")]
    check(soxi == [str(ch), str(rate), str(bits), "3001", "aiff"], "%s: soxi %r" % (path, soxi))
    sox = subprocess.run(["sox", path, "-t", "raw", "-e", "signed-integer", "-b", str(bits), "-L", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(sox.returncode == 0 and same(ints(sox.stdout, bits // 8, big=False), expect),
          "%s: sox decodes other samples" % path)
    probe = json.loads(tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)[0])["streams"][0]
    want_codec = "pcm_s8" if bits == 8 else "pcm_s%dbe" % bits
    check(probe["codec_name"] == want_codec and int(probe["channels"]) == ch and
          int(probe["sample_rate"]) == rate, "%s: ffprobe %s %s %s" % (path, probe["codec_name"],
                                                                     probe["channels"], probe["sample_rate"]))

finish()
