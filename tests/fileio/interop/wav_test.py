"""WAV files of sox, ffmpeg and python's wave read through the file
library, and files the library wrote read by sox, ffprobe and python.

Reads: stream information must equal soxi, random reads must equal
python's readframes (PCM) and sox's raw decode (every file), and a 24-bit
file delivered as 16-bit must follow the kernel's rule (the low 8 bits
dropped, within one step of sox's undithered conversion).  Writes: every
source sample type to every sample type, checked against the kernel's
conversion and against the signal itself; a save cancelled at half gives
the cancel code and a header that claims only the data written.
"""
import os
import struct
import subprocess
import wave

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("wav")
P = lambda name: os.path.join(out, name)


def sox(*args):
    tool("sox", *args)


def ffmpeg(*args):
    tool("ffmpeg", "-loglevel", "error", "-y", *args)


def with_chunks(src, dst, before=b"", after=b"", fmt18=False):
    """Copies a WAV with extra chunks before "fmt " and after "data"; with
    fmt18 a 16-byte "fmt " gets the extra-size word."""
    data = open(src, "rb").read()
    pos, chunks = 12, []
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt " and fmt18 and size == 16:
            body += b"\0\0"
        chunks.append((cid, body))
        pos += 8 + size + (size & 1)
    out_body = b"WAVE" + before
    for cid, body in chunks:
        out_body += struct.pack("<4sI", cid, len(body)) + body + (b"\0" if len(body) & 1 else b"")
    out_body += after
    open(dst, "wb").write(b"RIFF" + struct.pack("<I", len(out_body)) + out_body)


def chunk(cid, body):
    return struct.pack("<4sI", cid, len(body)) + body + (b"\0" if len(body) & 1 else b"")


# Inputs made by python's wave.
rng = np.random.default_rng(5)
for width, ch, frames in ((1, 1, 1001), (2, 2, 4097), (3, 3, 2999), (4, 8, 1234)):
    with wave.open(P("in_pywave_%d_%d.wav" % (8 * width, ch)), "wb") as w:
        w.setnchannels(ch)
        w.setsampwidth(width)
        w.setframerate(22050)
        w.writeframes(rng.integers(0, 256, frames * ch * width, dtype=np.uint8).tobytes())

# Inputs made by sox: every width and float, mono to 8 channels.
for bits, enc, ch, rate in ((8, "unsigned-integer", 1, 8000), (16, "signed-integer", 2, 44100),
                            (24, "signed-integer", 2, 48000), (32, "signed-integer", 6, 32000),
                            (32, "floating-point", 2, 44100), (64, "floating-point", 1, 96000),
                            (24, "signed-integer", 8, 44100)):
    sox("-n", "-r", str(rate), "-c", str(ch), "-b", str(bits), "-e", enc,
        P("in_sox_%s%d_%d.wav" % (enc[0], bits, ch)), "synth", "0.0731", "sine", "300-3000", "gain", "-3")
sox("-n", "--comment", "a comment", "-r", "11025", "-b", "16", "-c", "1", P("in_sox_comment.wav"),
    "synth", "0.05", "square", "200")

# Inputs made by ffmpeg: metadata before "data", float with an 18-byte fmt,
# extensible for many channels.
for codec, ch, extra in (("pcm_u8", 1, []), ("pcm_s16le", 2, ["-metadata", "title=Interop"]),
                         ("pcm_s24le", 2, []), ("pcm_s32le", 4, []), ("pcm_f32le", 2, []),
                         ("pcm_f64le", 1, []), ("pcm_s16le", 7, [])):
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=500:sample_rate=44100:duration=0.0613", "-ac", str(ch),
           "-c:a", codec, *extra, P("in_ffmpeg_%s_%d.wav" % (codec, ch)))

# Unknown chunks before and after "data", and an 18-byte fmt.
with_chunks(P("in_pywave_16_2.wav"), P("in_edit_chunks.wav"), before=chunk(b"junk", b"x" * 13),
            after=chunk(b"zzzz", b"tail") + chunk(b"LIST", b"INFOabc"))
with_chunks(P("in_pywave_8_1.wav"), P("in_edit_fmt18_odd.wav"), fmt18=True,
            after=chunk(b"afte", b"123"))

run_windows("DISABLED_WavInterop.*", out)


def soxi(path, flag):
    return tool("soxi", flag, path)[0].strip()


def sox_raw(path):
    return subprocess.run(["sox", path, "-t", "raw", "-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=True).stdout


def data_chunk(path, offset=False):
    """The samples of the "data" chunk (or their offset), found by walking
    the chunks."""
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        if cid == b"data":
            return pos + 8 if offset else data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return -1 if offset else b""


def positions(n):
    return [max(0, x) for x in (0, 1, n // 7, n // 3, n // 2, n - 1000, n - 1, n)]


ENC = {"Signed Integer PCM": 1, "Unsigned Integer PCM": 1, "Floating Point PCM": 3}
info, raw_info = {}, {}
for line in open(P("read.txt")).read().splitlines():
    name, *fields = line.split()
    if name == "raw":
        raw_info[fields[0]] = fields[1:]
    else:
        info[name] = [int(x) for x in fields]
names = sorted(n for n in os.listdir(out) if n.startswith("in_") and n.endswith(".wav"))
check(len(names) == 21 and set(names) == set(info), "read %d of %d files: %r" % (len(info), len(names), names))
for name in names:
    path = P(name)
    got = info.get(name)
    if not got:
        continue
    tag, ch, rate, bits, frames = got
    want = [ENC.get(soxi(path, "-e"), 0), int(soxi(path, "-c")), int(soxi(path, "-r")),
            int(soxi(path, "-b")), int(soxi(path, "-s"))]
    check(got == want, "%s: stream info %r, soxi %r" % (name, got, want))
    align = ch * bits // 8
    raw = sox_raw(path)
    ref = data_chunk(path)
    try:
        with wave.open(path, "rb") as w:
            ref = w.readframes(w.getnframes())
    except wave.Error:
        pass  # float and extensible files: the data chunk as a struct walk finds it
    if tag == 3:
        # sox carries samples as 32-bit integers: equal within its precision.
        dt = np.float32 if bits == 32 else np.float64
        a, b = np.frombuffer(raw, dt), np.frombuffer(ref, dt)
        check(len(a) == len(b) and np.allclose(a, b, atol=1e-6, rtol=0), "%s: sox and the data chunk" % name)
    else:
        check(raw == ref, "%s: sox and the data chunk disagree" % name)
    offset = data_chunk(path, offset=True)
    start, nframes, k_offset, k_frames = raw_info.get(name, ["?"] * 4)
    check(start == str(offset) and nframes == str(frames), "%s: data at %s, tools %d" % (name, start, offset))
    if k_offset != "-" or tag == 1:
        check((k_offset, k_frames) == (start, nframes),
              "%s: kernel header reader %r, library %r" % (name, (k_offset, k_frames), (start, nframes)))
    expect = b"".join(ref[p * align:(p + 1000) * align] for p in positions(frames))
    reads = open(path + ".reads", "rb").read()
    check(reads == expect, "%s: random reads differ (%d of %d bytes)" % (name, len(reads), len(expect)))
    if os.path.exists(path + ".w16"):
        s24 = np.frombuffer(ref, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        v = (s24[:, 0] | (s24[:, 1] << 8) | (s24[:, 2] << 16))
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
        rule = (v >> 8).astype(np.int16)
        w16 = np.frombuffer(open(path + ".w16", "rb").read(), dtype=np.int16)
        check(np.array_equal(w16, rule), "%s: 16-bit delivery is not the kernel's rule" % name)
        sox16 = np.frombuffer(subprocess.run(["sox", "-D", path, "-b", "16", "-t", "raw", "-"],
                                             stdout=subprocess.PIPE, check=True).stdout, dtype=np.int16)
        check(len(sox16) == len(w16) and np.max(np.abs(sox16.astype(int) - w16)) <= 1,
              "%s: 16-bit delivery more than 1 step from sox" % name)
check(os.path.exists(P("in_sox_s24_2.wav.w16")), "a 24-bit file was delivered as 16-bit")

# Written files.
TYPES = {"u8": (1, 8, np.uint8), "s16": (1, 16, np.int16), "s24": (1, 24, None), "s32": (1, 32, np.int32),
         "f32": (3, 32, np.float32), "f64": (3, 64, np.float64)}
signal = np.frombuffer(open(P("signal.f64"), "rb").read(), dtype=np.float64)


def decode(raw, kind):
    tag, bits, dtype = TYPES[kind]
    if kind == "u8":
        return (np.frombuffer(raw, np.uint8).astype(float) - 128) / 128
    if kind == "s24":
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        return np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    v = np.frombuffer(raw, dtype).astype(float)
    return v if tag == 3 else v / float(1 << (bits - 1))


STEP = {"u8": 1 / 128, "s16": 1 / 32768, "s24": 2 ** -23, "s32": 2 ** -31, "f32": 1e-7, "f64": 1e-15}
for s in TYPES:
    for t in TYPES:
        name = "out_%s_%s.wav" % (s, t)
        path = P(name)
        expect = open(P("out_%s_%s.expect" % (s, t)), "rb").read()
        tag, bits, _ = TYPES[t]
        check(soxi(path, "-s") == "3001" and soxi(path, "-c") == "2" and soxi(path, "-r") == "44100"
              and soxi(path, "-b") == str(bits), "%s: soxi %s" % (name, tool("soxi", path)[0]))
        check(data_chunk(path) == expect, "%s: the data chunk holds other samples" % name)
        if tag == 1:
            check(sox_raw(path) == expect, "%s: sox decodes other samples" % name)
        else:
            dt = np.float32 if bits == 32 else np.float64
            a, b = np.frombuffer(sox_raw(path), dt), np.frombuffer(expect, dt)
            check(len(a) == len(b) and np.allclose(a, b, atol=1e-6, rtol=0), "%s: sox decodes other values" % name)
        probe = tool("ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate,duration_ts",
                     "-of", "default=nw=1", path)[0].split()
        probe = dict(x.split("=", 1) for x in probe)
        check(probe.get("duration_ts") == "3001" and probe.get("channels") == "2", "%s: ffprobe %r" % (name, probe))
        ff = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "f64le", "-"], stdout=subprocess.PIPE,
                            check=True).stdout
        ffv = np.frombuffer(ff, np.float64)
        ours = decode(expect, t)
        check(len(ffv) == len(ours) and np.max(np.abs(ffv - ours)) < 1e-6,
              "%s: ffmpeg decodes other values" % name)
        if tag == 1:
            with wave.open(path, "rb") as w:
                check(w.getnframes() == 3001 and w.readframes(3001) == expect, "%s: wave's frames differ" % name)
        # The conversion keeps the signal within both types' steps.
        err = np.max(np.abs(ours - signal))
        check(err <= 2 * (STEP[s] + STEP[t]) + 1e-6, "%s: %.3g from the signal" % (name, err))

code = open(P("cancel.txt")).read().strip()
check(code == "8004E00C", "cancelled save gave %s" % code)
cancel = open(P("cancel.wav"), "rb").read()
riff, = struct.unpack("<I", cancel[4:8])
data_size, = struct.unpack("<I", cancel[40:44])
check(cancel[36:40] == b"data" and riff == len(cancel) - 8 and data_size == len(cancel) - 44,
      "cancelled file header: riff %d data %d size %d" % (riff, data_size, len(cancel)))
src = open(P("cancel.src"), "rb").read()
check(len(src) // 2 <= data_size < len(src), "cancelled at %d of %d bytes" % (data_size, len(src)))
with wave.open(P("cancel.wav"), "rb") as w:
    check(w.readframes(w.getnframes()) == src[:data_size], "wave reads the cancelled file's frames")
check(soxi(P("cancel.wav"), "-s") == str(data_size // 4), "sox reads the cancelled file")

finish()
