"""Compressed WAV files through the codecs of the system's compression
manager.

Reads: IMA ADPCM, MS ADPCM, mu-law and A-law files made by sox and ffmpeg
(mono and stereo, with and without "fact") must decode equal to ffmpeg's
s16le output: exactly for G.711, within the codecs' rounding for ADPCM;
200 reads at random positions must equal the sequential decode exactly.
Writes: a signal encoded by the library into IMA ADPCM, mu-law and A-law
must decode in ffmpeg close to the signal, with ffprobe giving the input's
frame count.
"""
import os
import struct
import subprocess

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("wavacm")
P = lambda name: os.path.join(out, name)


def ffmpeg_s16(path):
    return np.frombuffer(subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"],
                                        stdout=subprocess.PIPE, check=True).stdout, np.int16)


def without_fact(src, dst):
    data = open(src, "rb").read()
    pos, body = 12, b"WAVE"
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        if cid != b"fact":
            body += data[pos:pos + 8 + size + (size & 1)]
        pos += 8 + size + (size & 1)
    open(dst, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


SOX = {"ima": "ima-adpcm", "msadpcm": "ms-adpcm", "ulaw": "u-law", "alaw": "a-law"}
FF = {"ima": "adpcm_ima_wav", "msadpcm": "adpcm_ms", "ulaw": "pcm_mulaw", "alaw": "pcm_alaw"}
for kind in SOX:
    for ch, rate in ((1, 8000), (2, 22050)):
        tool("sox", "-n", "-r", str(rate), "-c", str(ch), "-e", SOX[kind], P("in_sox_%s_%d.wav" % (kind, ch)),
             "synth", "1.3", "sine", "200-3000", "gain", "-4")
        tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=%d:duration=1.1" % rate, "-ac", str(ch), "-c:a", FF[kind],
             P("in_ffmpeg_%s_%d.wav" % (kind, ch)))
without_fact(P("in_sox_ima_2.wav"), P("in_nofact_ima_2.wav"))
without_fact(P("in_ffmpeg_ulaw_1.wav"), P("in_nofact_ulaw_1.wav"))

# The signal the library encodes: 12,345 frames (no whole number of codec blocks).
rng = np.random.default_rng(11)
t = np.arange(12345) / 8000.0
for ch in (1, 2):
    sig = np.stack([0.5 * np.sin(2 * np.pi * (300 + 200 * c) * t) for c in range(ch)], axis=1)
    sig += rng.normal(0, 0.01, sig.shape)
    open(P("signal_%d.raw" % ch), "wb").write((sig * 32767).astype("<i2").tobytes())

run_windows("DISABLED_WavAcmInterop.*", out)


def rand_reads(frames):
    x, reads = 12345, []
    for _ in range(200):
        x = (x * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        at = (x >> 33) % frames if frames else 0
        reads.append((at, 1 + (x >> 20) % 3000))
    return reads


def fact_of(path):
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        if cid == b"fact":
            return struct.unpack("<I", data[pos + 8:pos + 12])[0]
        pos += 8 + size + (size & 1)
    return None


decoded = {line.split()[0]: [int(x) for x in line.split()[1:]] for line in open(P("decoded.txt"))}
names = sorted(n for n in os.listdir(out) if n.startswith("in_") and n.endswith(".wav"))
check(sorted(decoded) == names, "decoded %r of %r" % (sorted(decoded), names))
for name in names:
    if name not in decoded:
        continue
    ch, rate, bits, length = decoded[name]
    seq = np.frombuffer(open(P(name + ".seq"), "rb").read(), np.int16)
    ref = ffmpeg_s16(P(name))
    want_ch = int(tool("soxi", "-c", P(name))[0])
    check(ch == want_ch and rate == int(tool("soxi", "-r", P(name))[0]) and bits == 16,
          "%s: decoded as %d channels at %d Hz, %d bits" % (name, ch, rate, bits))
    fact = fact_of(P(name))
    # The length: the "fact" count, else the whole decode of the data.
    want_len = fact if fact else len(ref) // ch
    check(length == want_len and len(seq) == length * ch,
          "%s: length %d, %d frames read; fact %r, ffmpeg %d" % (name, length, len(seq) // ch, fact, len(ref) // ch))
    n = min(len(seq), len(ref))
    diff = np.abs(seq[:n].astype(int) - ref[:n].astype(int)) if n else np.array([0])
    exact = "law" in name
    check(n >= (len(ref) - 2048 * ch) and (diff.max() == 0 if exact else diff.max() <= 64),
          "%s: %d of %d samples compared, largest difference %d" % (name, n, len(ref), diff.max()))
    frames = seq.reshape(-1, ch)
    expect = b"".join(frames[at:at + count].tobytes() for at, count in rand_reads(length))
    got = open(P(name + ".rand"), "rb").read()
    check(got == expect, "%s: random reads differ from the sequential decode (%d of %d bytes)" %
          (name, len(got), len(expect)))

for name, ch, rate, tol in (("out_ima_mono.wav", 1, 8000, 0.02), ("out_ima_stereo.wav", 2, 22050, 0.02),
                            ("out_ulaw.wav", 1, 8000, 0.008), ("out_alaw.wav", 2, 11025, 0.008)):
    probe = dict(x.split("=", 1) for x in tool(
        "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate,duration_ts",
        "-of", "default=nw=1", P(name))[0].split())
    check(probe.get("duration_ts") == "12345" and probe.get("channels") == str(ch) and
          probe.get("sample_rate") == str(rate), "%s: ffprobe %r" % (name, probe))
    sig = np.frombuffer(open(P("signal_%d.raw" % ch), "rb").read(), "<i2").astype(float) / 32768
    dec = ffmpeg_s16(P(name)).astype(float) / 32768
    check(len(dec) >= len(sig), "%s: ffmpeg decodes %d of %d samples" % (name, len(dec), len(sig)))
    err = np.sqrt(np.mean((dec[:len(sig)] - sig) ** 2))
    check(err < tol, "%s: %.4f rms from the signal" % (name, err))
    # The tail of the last block is silence, not a repeat or noise.
    pad = dec[len(sig):]
    check(len(pad) == 0 or np.sqrt(np.mean(pad ** 2)) < 0.05, "%s: the padding of the last block is not silent" % name)

finish()
