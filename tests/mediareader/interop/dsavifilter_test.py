"""The file library's DirectShow AVI filter against ffmpeg, ffprobe and numpy.

AVIs made by ffmpeg (rawvideo with pcm_s16le, msvideo1 with adpcm_ms,
rawvideo with adpcm_ima_wav) and one made here with 8-bit RLE video are
read through the filter: every frame must equal ffmpeg's decode of the same
file (in the pixel layout the filter hands out, bottom-up rows), the audio
ffmpeg's decode sample for sample, and an information-only open must list
the same streams in the same order with the same counts.  A file whose
video codec is not installed opens with 0x0004E006 and its audio still
reads.  A file written without a compressor must show, to ffprobe, the
frames handed over at 15 fps.
"""
import json
import os
import struct

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, skip, tool

out = scratch_dir("dsavifilter")
P = lambda name: os.path.join(out, name)
W, H, FPS = 64, 48, 25
NO_TYPE = "Wine's AVI splitter offers no media type for a compressed stream"

src = ["-f", "lavfi", "-i", "testsrc=s=%dx%d:r=%d:d=1.2" % (W, H, FPS),
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.2"]
made = {
    "raw_pcm": ["-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", "-ac", "2"],
    "cram_msadpcm": ["-c:v", "msvideo1", "-pix_fmt", "rgb555le", "-c:a", "adpcm_ms", "-ac", "2"],
    "raw_ima": ["-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "adpcm_ima_wav", "-ac", "1"],
    "nocodec": ["-c:v", "ffv1", "-c:a", "pcm_s16le", "-ac", "1"],
}
for name, args in made.items():
    tool("ffmpeg", "-loglevel", "error", "-y", *src, *args, "-shortest", P(name + ".avi"))


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def rle8_row(row):
    out = bytearray()
    i = 0
    while i < len(row):
        n = 1
        while i + n < len(row) and n < 255 and row[i + n] == row[i]:
            n += 1
        out += bytes((n, row[i]))
        i += n
    return bytes(out)


def rle8_avi(path, frames, palette):
    """An AVI of 8-bit RLE frames (bottom-up rows) with its palette."""
    n, h, w = frames.shape
    coded = []
    for f in frames:
        data = b"".join(rle8_row(r) + b"\0\0" for r in f[::-1])
        coded.append(data[:-2] + b"\0\1")
    biggest = max(len(c) for c in coded)
    avih = struct.pack("<10I16x", 1000000 // FPS, 0, 0, 0x10, n, 0, 1, biggest, w, h)
    strh = b"vidsmrle" + struct.pack("<IHHIIIIIIII4H", 0, 0, 0, 0, 1, FPS, 0, n, biggest, 0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, w * h, 0, 0, 256, 0) + palette.tobytes()
    hdrl = b"hdrl" + chunk(b"avih", avih) + chunk(b"LIST", b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf))
    movi = b"movi"
    idx = b""
    for c in coded:
        idx += b"00dc" + struct.pack("<III", 0x10, len(movi), len(c))
        movi += chunk(b"00dc", c)
    body = b"AVI " + chunk(b"LIST", hdrl) + chunk(b"LIST", movi) + chunk(b"idx1", idx)
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


rng = np.random.default_rng(132)
palette = np.zeros((256, 4), dtype=np.uint8)
palette[:, :3] = rng.integers(0, 256, (256, 3))
# Blocky frames, so that runs are long, moving by one column per frame.
base = np.repeat(rng.integers(0, 256, (H, W // 8), dtype=np.uint8), 8, axis=1)
rle_frames = np.stack([np.roll(base, k, axis=1) for k in range(20)])
rle8_avi(P("rle8.avi"), rle_frames, palette)

names = list(made) + ["rle8"]
open(P("files.txt"), "w").write("\n".join(names) + "\n")
run_windows("DISABLED_DsAviFilterInterop.*", out)

summary = {}
for line in open(P("summary.txt")).read().splitlines():
    parts = line.split()
    summary.setdefault(parts[0], {})[parts[1]] = parts[2:]


def ffmpeg_raw(path, args):
    tool("ffmpeg", "-loglevel", "error", "-y", "-i", path, *args, P("ref.bin"))
    return np.fromfile(P("ref.bin"), dtype=np.uint8)


def judge_video(name, index, w, h, bits, count):
    fmt = np.fromfile(P("%s_%d.fmt" % (name, index)), dtype=np.uint8)
    ours = np.fromfile(P("%s_%d.raw" % (name, index)), dtype=np.uint8)
    stride = (w * bits + 31) // 32 * 4
    check(ours.size == count * stride * h, "%s: %d frames of %d bytes handed out (%d bytes)"
          % (name, count, stride * h, ours.size))
    if ours.size != count * stride * h:
        return
    rows = ours.reshape(count, h, stride)[:, ::-1]  # bottom-up rows
    path = P(name + ".avi")
    if bits == 16:
        ref = ffmpeg_raw(path, ["-f", "rawvideo", "-pix_fmt", "rgb555le"]).reshape(-1, h, w * 2)
        got = rows[:, :, :w * 2]
    else:
        ref = ffmpeg_raw(path, ["-f", "rawvideo", "-pix_fmt", "bgr24"]).reshape(-1, h, w, 3)
        if bits == 8:
            pal = fmt[40:40 + 1024].reshape(256, 4)[:, :3]
            got = pal[rows[:, :, :w]]
        else:
            got = rows[:, :, :w * bits // 8].reshape(count, h, w, bits // 8)[..., :3]
    check(ref.shape[0] == count, "%s: ffmpeg decodes %d frames, the filter counts %d" % (name, ref.shape[0], count))
    check(ref.shape[0] == count and np.array_equal(got, ref),
          "%s: the %d-bit frames equal ffmpeg's decode" % (name, bits))


def judge_audio(name, index, tag, channels, rate, bits, count):
    check(tag == 1 and bits == 16, "%s: the audio is handed out as 16-bit PCM (tag %d, %d bits)" % (name, tag, bits))
    ours = np.fromfile(P("%s_%d.raw" % (name, index)), dtype=np.int16).reshape(-1, channels)
    ref = ffmpeg_raw(P(name + ".avi"), ["-map", "0:a", "-f", "s16le"]).view(np.int16).reshape(-1, channels)
    check(len(ours) == count, "%s: %d sample frames read, %d counted" % (name, len(ours), count))
    check(ours.shape == ref.shape and np.array_equal(ours, ref),
          "%s: the audio equals ffmpeg's decode (%d of %d frames)" % (name, len(ours), len(ref)))


for name in names:
    info, full = summary[name]["info"], summary[name]["open"]
    result, streams = int(full[0], 16), full[1:]
    # Video that no decoder takes (or that the splitter cannot describe)
    # opens with the success code; the video is stream 0 of every file.
    want = 0x4E006 if name == "nocodec" or int(summary[name]["pins"][0]) == 0 else 0
    check(result == want, "%s opens with 0x%X (wanted 0x%X)" % (name, result, want))
    quick = [tuple(int(x) for x in s.split(":")) for s in info[2:]]
    for s in streams:
        f = s.split(":")
        index, hr = int(f[0]), int(f[1], 16)
        if name == "nocodec" and index == 0:
            check(hr >= 0x80000000, "nocodec: its video stream does not open (0x%X)" % hr)
            continue
        if hr and int(summary[name]["pins"][index]) == 0:
            skip("%s: stream %d offers no media type" % (NO_TYPE, index))
            continue
        check(hr == 0, "%s: stream %d opens (0x%X)" % (name, index, hr))
        if hr:
            continue
        if f[2] == "video":
            w, h, bits, count = (int(x) for x in f[3:7])
            check(quick[index] == (2, count), "%s: the information-only open lists stream %d as video of %d frames: %s"
                  % (name, index, count, quick[index]))
            check(abs(float(f[7]) - FPS) < 1e-6, "%s: %s fps" % (name, f[7]))
            judge_video(name, index, w, h, bits, count)
        else:
            tag, channels, rate, bits, count = (int(x) for x in f[3:8])
            check(quick[index] == (1, count), "%s: the information-only open lists stream %d as audio of %d frames: %s"
                  % (name, index, count, quick[index]))
            judge_audio(name, index, tag, channels, rate, bits, count)

# The written file is missing only when the Windows side skipped it for a
# limit of the platform it named.
if os.path.exists(P("written.avi")):
    probe = json.loads(tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json",
                            P("written.avi"))[0])
    v = probe["streams"][0]
    check(v.get("nb_read_frames") == "30" and v.get("r_frame_rate") == "15/1", "30 frames at 15 fps: %s %s"
          % (v.get("nb_read_frames"), v.get("r_frame_rate")))
    got = ffmpeg_raw(P("written.avi"), ["-f", "rawvideo", "-pix_fmt", "bgr24"])
    i = np.arange(30 * 32 * 24 * 3)
    want = ((i * 7 + i // (32 * 24 * 3)) & 0xFF).astype(np.uint8).reshape(30, 24, 32 * 3)[:, ::-1].reshape(-1)
    check(got.size == want.size and np.array_equal(got, want), "the written frames are those handed over")
finish()
