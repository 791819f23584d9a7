"""Peak files of sox- and python-made WAVs against an independent scan.

The Windows side builds a ".yqk" beside each WAV.  Here the 64-byte header
is parsed and every block is recomputed from the samples (read with our
own chunk walk, and with python's wave where it can): block k covers the
frames up to the one that completes it (blocks spread evenly with a
16384-unit step), starting with the last frame of the block before; its
values follow the width table.  Touching a WAV makes its peak file stale.
"""
import math
import os
import struct
import wave

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("peakfile")
path = lambda name: os.path.join(out, name)

tool("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path("in_sine_b16.wav"), "synth", "3", "sine", "440",
     "sine", "1234", "gain", "-1")
open(path("in_sine_b8.wav"), "wb").write(open(path("in_sine_b16.wav"), "rb").read())
tool("sox", "-n", "-r", "48000", "-c", "1", "-b", "24", path("in_noise24_b16.wav"), "synth", "1.01", "whitenoise")
tool("sox", "-n", "-r", "8000", "-c", "1", "-b", "8", path("in_u8_b16.wav"), "synth", "0.5", "square", "300")


def float_wav(name, samples, channels):
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, channels, 44100, 44100 * 4 * channels, 4 * channels, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    open(path(name), "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


# Floats beyond full scale are clamped; tiny negatives truncate toward zero.
fl = [1.7 * math.sin(i * 0.01) * (1 if i % 3 else -1e-5) for i in range(30001 * 2)]
float_wav("in_float_b16.wav", fl, 2)


def read_wav(name):
    """(format tag, channels, bits, frames as lists of channel values)."""
    b = open(path(name), "rb").read()
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(b):
        code, size = struct.unpack("<4sI", b[pos:pos + 8])
        if code == b"fmt ":
            fmt = struct.unpack("<HHIIHH", b[pos + 8:pos + 24])
        if code == b"data":
            data = b[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    tag, ch, _, _, align, bits = fmt
    n = len(data) // align
    frames = []
    for f in range(n):
        row = []
        for c in range(ch):
            o = f * align + c * (bits // 8)
            if tag == 3:
                row.append(struct.unpack("<f", data[o:o + 4])[0])
            elif bits == 8:
                row.append(data[o])
            elif bits == 16:
                row.append(struct.unpack("<h", data[o:o + 2])[0])
            else:
                row.append(int.from_bytes(data[o:o + 3], "little", signed=True))
        frames.append(row)
    return tag, ch, bits, frames


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def peak_value(tag, bits, v, out_bits):
    if tag == 3:
        scale = 32768 if out_bits == 16 else 128
        return clamp(int(v * scale), -scale, scale - 1)
    if bits == 8:
        return (v - 128) * 256 if out_bits == 16 else v - 128
    if bits == 16:
        return v if out_bits == 16 else v >> 8
    return v >> 8 if out_bits == 16 else v >> 16


def expected_blocks(tag, ch, bits, frames, block_frames, out_bits):
    total = len(frames)
    blocks = -(-total // block_frames)
    step = int(total * 16384 / blocks)
    result, phase, f, prev = [], 0, 0, None
    for _ in range(blocks):
        taken = ([frames[prev]] if prev is not None else [])
        while phase < step and f < total:
            taken.append(frames[f])
            f += 1
            phase += 16384
        phase -= step
        prev = f - 1
        for c in range(ch):
            values = [row[c] for row in taken]
            result.append(peak_value(tag, bits, min(values), out_bits))
            result.append(peak_value(tag, bits, max(values), out_bits))
    return result


run_windows("DISABLED_PeakFileInterop.Build", out)
built = dict((l.split()[0], l.split()[1:]) for l in open(path("built.txt")).read().splitlines())

names = sorted(n for n in os.listdir(out) if n.startswith("in_") and n.endswith(".wav"))
check(len(names) == 5, "files: %r" % names)
for name in names:
    check(built.get(name) == ["00000001", "00000000", "1"], "%s: build %r" % (name, built.get(name)))
    yqk = path(name[:-4] + ".yqk")
    if not check(os.path.exists(yqk), "%s: no peak file" % name):
        continue
    b = open(yqk, "rb").read()
    magic, version, header, stime, vbits, vch, vblock, vframes = struct.unpack("<4sIIIIIIq", b[:36])
    tag, ch, bits, frames = read_wav(name)
    out_bits = 16 if name.endswith("_b16.wav") else 8
    check(magic == b"YQPK" and version == 1 and header == 64, "%s: header %r" % (name, b[:12]))
    check(stime != 0, "%s: source time 0" % name)
    check((vbits, vch, vblock, vframes) == (out_bits, ch, 256, len(frames)),
          "%s: fields %r" % (name, (vbits, vch, vblock, vframes)))
    check(b[36:64] == bytes(28), "%s: reserved bytes" % name)
    if out_bits == 16 and bits == 16:
        with wave.open(path(name), "rb") as w:
            check(w.getnframes() == len(frames), "%s: wave frames" % name)
    want = expected_blocks(tag, ch, bits, frames, 256, out_bits)
    fmt = "<%d%s" % (len(want), "h" if out_bits == 16 else "b")
    check(len(b) == 64 + struct.calcsize(fmt), "%s: size %d, want %d" % (name, len(b), 64 + struct.calcsize(fmt)))
    got = list(struct.unpack(fmt, b[64:64 + struct.calcsize(fmt)])) if len(b) >= 64 + struct.calcsize(fmt) else []
    bad = [i for i in range(min(len(got), len(want))) if got[i] != want[i]]
    check(not bad, "%s: %d values differ, first at %s: %r vs %r" % (
        name, len(bad), bad[:1], [got[i] for i in bad[:3]], [want[i] for i in bad[:3]]))

# Touch one WAV (2-second DOS time resolution: move it well away).
touched = "in_sine_b16.wav"
st = os.stat(path(touched))
os.utime(path(touched), (st.st_atime, st.st_mtime + 10))
run_windows("DISABLED_PeakFileInterop.Validity", out)
valid = dict((l.split()[0], l.split()[1:]) for l in open(path("valid.txt")).read().splitlines())
for name in names:
    want = ["00000001", "0"] if name == touched else ["00000000", "1"]
    check(valid.get(name) == want, "%s: after touch %r, want %r" % (name, valid.get(name), want))

finish()
