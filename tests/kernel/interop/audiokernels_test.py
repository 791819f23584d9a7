"""Copy/convert and peak kernels against sox.

sox converts raw sample files between the sample types (no dither); the
Windows side converts the same sources with YqAudio_Copy and scans peak
files with YqAudio_FindPeaks.  Widening and integer-to-float conversions
and the byte-order pairs must equal sox's exactly; narrowing conversions
differ from sox's rounding by at most one step, always toward zero
(floating sources) or toward minus infinity (integer sources).  Peak levels
must equal the "Pk lev dB" of `sox -n stats`.
"""
import math
import os
import random
import struct

import talun_interop as ti

# type number: (sox encoding arguments, bytes, struct code of one sample or None)
TYPES = {
    16: (["-e", "unsigned-integer", "-b", "8"], 1),
    17: (["-e", "signed-integer", "-b", "16", "-L"], 2),
    18: (["-e", "signed-integer", "-b", "24", "-L"], 3),
    19: (["-e", "signed-integer", "-b", "32", "-L"], 4),
    32: (["-e", "floating-point", "-b", "32", "-L"], 4),
    33: (["-e", "floating-point", "-b", "64", "-L"], 8),
    49: (["-e", "signed-integer", "-b", "8"], 1),
    64: (["-e", "signed-integer", "-b", "16", "-B"], 2),
    65: (["-e", "signed-integer", "-b", "24", "-B"], 3),
}
WIDTH = {16: 8, 49: 8, 17: 16, 64: 16, 18: 24, 65: 24, 19: 32}


def decode(t, data):
    """Samples of a raw buffer of type t as ints (integer types) or floats."""
    n = TYPES[t][1]
    if t == 32:
        return list(struct.unpack("<%df" % (len(data) // 4), data))
    if t == 33:
        return list(struct.unpack("<%dd" % (len(data) // 8), data))
    big = t >= 64
    out = []
    for i in range(0, len(data) - n + 1, n):
        v = int.from_bytes(data[i:i + n], "big" if big else "little", signed=(t != 16))
        out.append(v - 128 if t == 16 else v)
    return out


def encode(t, values):
    if t == 32:
        return struct.pack("<%df" % len(values), *values)
    if t == 33:
        return struct.pack("<%dd" % len(values), *values)
    n = TYPES[t][1]
    big = t >= 64
    return b"".join(((v + 128) if t == 16 else v).to_bytes(n, "big" if big else "little", signed=(t != 16))
                    for v in values)


def data_of(path):
    """The sample bytes of a file: a WAV's data chunk, or a raw file whole."""
    blob = open(path, "rb").read()
    if not path.endswith(".wav"):
        return blob
    pos = 12
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if cid == b"data":
            return blob[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    ti.fail("no data chunk in " + path)


def file_args(path, t, channels, output):
    """sox arguments for one side: raw files carry their layout, WAVs
    their header (sox picks the byte order)."""
    enc = TYPES[t][0]
    if path.endswith(".wav"):
        return ([a for a in enc if a not in ("-L", "-B")] if output else []) + [path]
    return ["-t", "raw", "-r", "8000", "-c", str(channels)] + enc + [path]


def sox_convert(src, stype, dst, dtype, channels=1):
    ti.tool("sox", "-D", *file_args(src, stype, channels, False), *file_args(dst, dtype, channels, True))


def write_float_wav(path, t, data):
    """A mono IEEE-float WAV (tag 3) of the given sample bytes."""
    bits = 32 if t == 32 else 64
    fmt = struct.pack("<HHIIHHH", 3, 1, 8000, 8000 * bits // 8, bits // 8, bits, 0)
    fact = struct.pack("<I", len(data) * 8 // bits)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def container(t):
    """WAV where the format has a WAV form, raw for signed 8-bit and big-endian."""
    return "raw" if t in (49, 64, 65) else "wav"


def int_source(t, n, rng):
    w = WIDTH[t]
    hi, lo = (1 << (w - 1)) - 1, -(1 << (w - 1))
    edges = [lo, lo + 1, -1, 0, 1, hi - 1, hi, 3, -3, 255, -255, 256, 0x7F, -0x80]
    vals = [v for v in edges if lo <= v <= hi]
    vals += [rng.randint(lo, hi) for _ in range(n - len(vals))]
    return vals


def main():
    out = ti.scratch_dir("audiokernels")
    rng = random.Random(2024)
    jobs = []
    checks = []  # (kind, our file, sox file, dtype)

    def add_convert(src, stype, dtype, kind):
        stem = os.path.splitext(src)[0]
        ours = "win_%d_from_%s.raw" % (dtype, stem)
        ref = "sox_%d_from_%s.%s" % (dtype, stem, container(dtype))
        sox_convert(os.path.join(out, src), stype, os.path.join(out, ref), dtype)
        jobs.append("convert %s %d 1 %d %s" % (src, stype, dtype, ours))
        checks.append((kind, ours, ref, src, stype, dtype))

    def add_source(name, t, values):
        """Writes known samples; sox turns them into a WAV where the format has one."""
        raw = os.path.join(out, name + "_in.raw")
        with open(raw, "wb") as f:
            f.write(encode(t, values))
        path = name + "." + container(t)
        if container(t) == "raw":
            os.rename(raw, os.path.join(out, path))
        elif t in (32, 33):
            # sox carries samples as 32-bit integers and would quantise and
            # clip floats, so floating WAVs are written here directly.
            write_float_wav(os.path.join(out, path), t, encode(t, values))
            os.remove(raw)
        else:
            sox_convert(raw, t, os.path.join(out, path), t)
            ti.check(data_of(os.path.join(out, path)) == encode(t, values), "sox WAV of " + name + " keeps its samples")
        return path

    # Integer sources.
    s16 = add_source("s16", 17, int_source(17, 3000, rng))
    s24 = add_source("s24", 18, int_source(18, 3000, rng))
    s32 = add_source("s32", 19, int_source(19, 3000, rng))
    u8 = add_source("u8", 16, int_source(16, 3000, rng))
    s8 = add_source("s8", 49, int_source(49, 3000, rng))
    for d in (18, 19, 32, 33, 64, 16, 49):
        add_convert(s16, 17, d, "exact" if d not in (16, 49) else "floor")
    for d in (19, 32, 33, 65, 17, 16):
        add_convert(s24, 18, d, "exact" if d not in (17, 16) else "floor")
    # sox keeps 25 significant bits of a 32-bit integer when it makes a float
    # (a grid of 128 steps); the kernel rounds to the nearest float.
    for d in (33, 32, 17, 18):
        add_convert(s32, 19, d, {33: "exact", 32: "grid128"}.get(d, "floor"))
    for d in (17, 18, 19, 32, 49):
        add_convert(u8, 16, d, "exact")
    for d in (17, 32, 16):
        add_convert(s8, 49, d, "exact")
    # Big-endian sources (made by sox from the little-endian ones).
    sox_convert(os.path.join(out, s16), 17, os.path.join(out, "s16be.raw"), 64)
    sox_convert(os.path.join(out, s24), 18, os.path.join(out, "s24be.raw"), 65)
    for d in (17, 32):
        add_convert("s16be.raw", 64, d, "exact")
    for d in (17, 18, 32):
        add_convert("s24be.raw", 65, d, "exact" if d != 17 else "floor")

    # Floating sources: inside full scale, at it, and beyond it (saturation).
    fl = [0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.99999, -0.99999, 1.5, -1.5, 1.0 / 65536, -1.0 / 65536]
    fl += [rng.uniform(-1.1, 1.1) for _ in range(3000)]
    fl = [struct.unpack("<f", struct.pack("<f", x))[0] for x in fl]
    f32 = add_source("f32", 32, fl)
    f64 = add_source("f64", 33, [rng.uniform(-1.1, 1.1) for _ in range(3000)] + [1.0, -1.0, 0.999999])
    for d in (17, 18, 19, 16, 49, 64, 65):
        add_convert(f32, 32, d, "trunc")
    # sox carries floats as 32-bit integers, so its float to double is on the
    # 2^-31 grid (and clipped); the kernel's is the value itself.
    add_convert(f32, 32, 33, "grid1")
    for d in (17, 18, 19):
        add_convert(f64, 33, d, "trunc")

    # Peak files: sox writes WAVs from known samples and measures them; the
    # Windows side scans the same WAVs.
    peak_cases = []

    def add_peaks(name, t, channels, frames):
        raw = name + ".raw"
        with open(os.path.join(out, raw), "wb") as f:
            f.write(encode(t, [v for fr in frames for v in fr]))
        wav = os.path.join(out, name + ".wav")
        ti.tool("sox", "-t", "raw", "-r", "8000", "-c", str(channels), *TYPES[t][0], os.path.join(out, raw), wav)
        jobs.append("peaks %s.wav %d %d 0 %s.txt" % (name, t, channels, name))
        peak_cases.append((name, t, channels, frames, wav))

    f16 = [[rng.randint(-20000, 20000), rng.randint(-5000, 5000)] for _ in range(4000)]
    f16[1234][0] = -31000
    f16[3000][1] = f16[3001][1] = f16[3002][1] = 32767
    add_peaks("pk16", 17, 2, f16)
    f24 = [[rng.randint(-3000000, 3000000)] for _ in range(4000)]
    f24[77] = [-0x800000]
    add_peaks("pk24", 18, 1, f24)
    fpk = [[rng.uniform(-0.8, 0.8), rng.uniform(-0.25, 0.25)] for _ in range(4000)]
    fpk[10][1] = -0.9
    fpk = [[struct.unpack("<f", struct.pack("<f", x))[0] for x in fr] for fr in fpk]
    add_peaks("pkf", 32, 2, fpk)
    add_peaks("pk8", 16, 1, [[rng.randint(-100, 90)] for _ in range(3000)])

    with open(os.path.join(out, "jobs.txt"), "w") as f:
        f.write("\n".join(jobs) + "\n")
    ti.run_windows("DISABLED_AudioKernels.*", out)

    for kind, ours_name, ref_name, src_name, stype, dtype in checks:
        ours = data_of(os.path.join(out, ours_name))
        ref = data_of(os.path.join(out, ref_name))
        label = "%d from %d (%s)" % (dtype, stype, kind)
        if not ti.check(len(ours) == len(ref), label + ": length %d vs sox %d" % (len(ours), len(ref))):
            continue
        if kind == "exact":
            bad = [i for i in range(len(ours)) if ours[i] != ref[i]]
            ti.check(not bad, label + ": %d bytes differ from sox, first at %s" % (len(bad), bad[:1]))
            continue
        a, b = decode(dtype, ours), decode(dtype, ref)
        src = decode(stype, data_of(os.path.join(out, src_name)))
        bad = []
        for i, (x, y) in enumerate(zip(a, b)):
            if kind.startswith("grid"):
                exact = src[i] / 2.0 ** 31 if isinstance(src[i], int) else src[i]
                # The kernel's value: the source exactly, rounded once to the
                # destination; sox's is within its grid of it (unless clipped).
                want = exact if dtype == 33 else struct.unpack("<f", struct.pack("<f", exact))[0]
                ok = x == want and (abs(exact) > 1 or abs(x - y) <= int(kind[4:]) * 2.0 ** -31)
            elif kind == "floor":
                ok = 0 <= y - x <= 1   # sox rounds, the kernel drops the low bits
            else:
                ok = abs(y - x) <= 1 and abs(x) <= abs(y)  # truncation toward zero
            if not ok:
                bad.append((i, src[i], x, y))
        ti.check(not bad, label + ": %d samples off, first %s" % (len(bad), bad[:3]))

    for name, t, channels, frames, wav in peak_cases:
        _, err = ti.tool("sox", wav, "-n", "stats")
        row = [l for l in err.splitlines() if l.startswith("Pk lev dB")]
        if not ti.check(row, name + ": no Pk lev dB from sox"):
            continue
        sox_db = [float(x) for x in row[0].split()[3:]]
        if channels > 1:
            sox_db = sox_db[1:]
        got = [l.split() for l in open(os.path.join(out, name + ".txt")).read().splitlines()]
        for c in range(channels):
            peak = float(got[c][0])
            db = 20 * math.log10(peak) if peak > 0 else -math.inf
            ti.check(abs(db - sox_db[c]) < 0.005, "%s channel %d: %.4f dB, sox %.4f dB" % (name, c, db, sox_db[c]))
            # Clipping: a run of three full-scale samples.
            col = [fr[c] for fr in frames]
            if t == 32:
                want = any(abs(x) > 1.0 for x in col)
            else:
                top = {17: 32767, 18: 0x7FFFFF, 16: 127}[t]
                run, want = 0, False
                for v in col:
                    run = run + 1 if min(abs(v), top) >= top else 0
                    want = want or run >= 3
            ti.check(int(got[c][2]) == int(want), "%s channel %d: clipped %s, want %d" % (name, c, got[c][2], want))
    ti.finish()


main()
