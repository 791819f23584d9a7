"""Render templates as the tools see them.

A stored template: wine's reg shows its REG_SZ value under the format's key
and the save folder as "DefLocation"; the ".yqt" file it names is parsed
here by its byte layout (548, version, UTF-16 texts, the audio part).
Files made from every built-in template of the WAV and AIFF types: python's
wave and aifc, soxi and ffprobe must see the template's format, and the
samples must be the source's.
AVI files from the AVI type's "Project Default" and from a stored template
read back from the store: ffprobe must see a rawvideo stream of the
template's frame size, frame rate and frame count beside a PCM stream of
its format, and ffmpeg must decode the source's frames (bottom-up rows
flipped) and samples.
"""
import aifc
import json
import os
import struct
import subprocess
import wave
import warnings

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

warnings.simplefilter("ignore", DeprecationWarning)
out = scratch_dir("templates")
P = lambda name: os.path.join(out, name)
WINE = os.environ.get("TALUN_WINE", "wine")
KEY = r"HKCU\Software\File Filters\Templates"
WAV_ID = "{80A33477-DD7A-11D2-8761-00C04F8EF35F}"


def reg(*args):
    proc = subprocess.run([WINE, "reg"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, timeout=120)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


reg("delete", KEY, "/f")
rng = np.random.default_rng(3)
FRAMES = 2205
for ch in (1, 2):
    v = rng.integers(-32768, 32767, FRAMES * ch, dtype=np.int64, endpoint=True).astype("<i2")
    open(P("src_%d.raw" % ch), "wb").write(v.tobytes())

# A stereo sine for the coded render: ADPCM keeps it close.
t = np.arange(FRAMES) / 44100.0
sine = np.stack([np.sin(2 * np.pi * 441 * t), np.sin(2 * np.pi * 661.5 * t)], axis=1) * 12000
open(P("src_sine_2.raw"), "wb").write(np.round(sine).astype("<i2").tobytes())
VIDEO_FRAMES = 6
movies = {}
for width, height in ((320, 240), (160, 120)):
    pictures = rng.integers(0, 255, (VIDEO_FRAMES, height, width, 3), dtype=np.uint8, endpoint=True)
    movies[width] = (height, pictures)
    open(P("video_%d.raw" % width), "wb").write(pictures.tobytes())

run_windows("DISABLED_TemplateInterop.*", out)

# The stored template.
rc, text = reg("query", KEY + "\\" + WAV_ID)
lines = [line for line in text.splitlines() if "REG_SZ" in line]
check(rc == 0 and len(lines) == 1, "reg query of the WAV templates: %r" % text)
name, path = (lines[0].split("    REG_SZ    ") + [""])[:2] if lines else ("", "")
name, path = name.strip(), path.strip()
expect = open(P("template.txt")).read().split("\n")
check(name == expect[0], "value name %r" % name)
unix = path.replace("Z:", "", 1).replace("\\", "/")
check(os.path.dirname(unix) == os.path.join(out, "store", WAV_ID) and
      os.path.basename(unix) == "Interop_ stereo 48k.yqt", "the file %r" % path)
rc, text = reg("query", KEY, "/v", "DefLocation")
check(rc == 0 and "REG_EXPAND_SZ" in text and text.rstrip().endswith("store"), "DefLocation: %r" % text)
data = open(unix, "rb").read() if os.path.exists(unix) else b""
check(len(data) > 1024, "the .yqt holds %d bytes" % len(data))
if len(data) > 1120:
    size, version = struct.unpack_from("<II", data, 0)
    check((size, version) == (548, 0x10000), "size and version %r" % ((size, version),))
    tname = data[8:528].decode("utf-16-le").split("\0")[0]
    tdesc = data[528:1048].decode("utf-16-le").split("\0")[0]
    check(tname == expect[0] and tdesc == expect[1], "texts %r %r" % (tname, tdesc))
    has_audio, = struct.unpack_from("<I", data, 1048)
    tag, ch, rate, avg, align, bits, cb = struct.unpack_from("<HHIIHHH", data, 1052)
    outputs, n = struct.unpack_from("<II", data, 1070)
    full = struct.unpack_from("<HHIIHH", data, 1078)
    params = list(data[1078 + n:1110 + n])
    m, = struct.unpack_from("<I", data, 1110 + n)
    extra = data[1114 + n:1114 + n + m]
    video, = struct.unpack_from("<I", data, 1114 + n + m)
    check(has_audio == 1 and (tag, ch, rate, avg, align, bits) == (1, 2, 48000, 192000, 4, 16),
          "format header %r" % ((tag, ch, rate, avg, align, bits),))
    check(outputs == int(expect[2]) and n == 16 and full == (1, 2, 48000, 192000, 4, 16),
          "outputs %d, full format %d bytes %r" % (outputs, n, full))
    check(params == [int(x) for x in expect[3].split(",")], "params block %r" % params)
    check(extra == b"abc" and video == 0 and len(data) == 1118 + n + m, "extra %r, video %d, %d bytes"
          % (extra, video, len(data)))
reg("delete", KEY, "/f")

# Files made from the built-in templates ("Project Default" is stereo 44.1 kHz).
WANT = {"wav": [(2, 44100), (1, 44100), (2, 44100), (1, 44100), (2, 44100)],
        "aif": [(2, 44100), (2, 44100), (2, 48000)]}
src = {ch: np.frombuffer(open(P("src_%d.raw" % ch), "rb").read(), "<i2") for ch in (1, 2)}
for ext, formats in WANT.items():
    for i, (ch, rate) in enumerate(formats):
        path = P("tmpl_%s_%d.%s" % (ext, i, ext))
        if not check(os.path.exists(path), "%s was not written" % path):
            continue
        if ext == "wav":
            with wave.open(path, "rb") as w:
                got = (w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())
                samples = np.frombuffer(w.readframes(w.getnframes()), "<i2")
        else:
            with aifc.open(path, "rb") as a:
                got = (a.getnchannels(), a.getframerate(), a.getsampwidth(), a.getnframes())
                samples = np.frombuffer(a.readframes(a.getnframes()), ">i2")
        check(got == (ch, rate, 2, FRAMES), "%s: %r" % (path, got))
        check(np.array_equal(samples.astype(int), src[ch].astype(int)), "%s: samples differ" % path)
        soxi = [tool("soxi", f, path)[0].strip() for f in ("-c", "-r", "-b", "-s")]
        check(soxi == [str(ch), str(rate), "16", str(FRAMES)], "%s: soxi %r" % (path, soxi))
        probe = json.loads(tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)[0])["streams"][0]
        codec = "pcm_s16le" if ext == "wav" else "pcm_s16be"
        check(probe["codec_name"] == codec and int(probe["channels"]) == ch and int(probe["sample_rate"]) == rate,
              "%s: ffprobe %s %s %s" % (path, probe["codec_name"], probe["channels"], probe["sample_rate"]))


def decode(path, *args):
    proc = subprocess.run(["ffmpeg", "-v", "error", "-i", path] + list(args) + ["-"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
    check(proc.returncode == 0, "%s: ffmpeg %s: %s" % (path, " ".join(args), proc.stderr[-300:]))
    return proc.stdout


# AVI files: (width, height, fps, channels, rate) of each template.
for i, (width, height, fps, ch, rate, codec) in enumerate(((320, 240, None, 2, 44100, "pcm_s16le"),
                                                           (320, 240, None, 2, 44100, "adpcm_ima_wav"),
                                                           (160, 120, 15.0, 1, 22050, "pcm_s16le"))):
    path = P("tmpl_avi_%d.avi" % i)
    if not check(os.path.exists(path), "%s was not written" % path):
        continue
    told = float(open(P("tmpl_avi_%d.txt" % i)).read())
    if fps is None:
        fps = told
    check(abs(told - fps) < 1e-9 and fps > 0, "%s: the template's frame rate %r" % (path, told))
    streams = json.loads(tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json",
                              path)[0])["streams"]
    kinds = sorted(s["codec_type"] for s in streams)
    check(kinds == ["audio", "video"], "%s: streams %r" % (path, kinds))
    for s in streams:
        if s["codec_type"] == "video":
            num, den = (int(x) for x in s["r_frame_rate"].split("/"))
            check(s["codec_name"] == "rawvideo" and (int(s["width"]), int(s["height"])) == (width, height),
                  "%s: video %s %sx%s" % (path, s["codec_name"], s["width"], s["height"]))
            check(abs(num / den - fps) < 0.001, "%s: %s fps, expected %.3f" % (path, s["r_frame_rate"], fps))
            check(int(s["nb_read_frames"]) == VIDEO_FRAMES, "%s: %s frames" % (path, s["nb_read_frames"]))
        else:
            check((s["codec_name"], int(s["channels"]), int(s["sample_rate"])) == (codec, ch, rate),
                  "%s: audio %s %s ch %s Hz" % (path, s["codec_name"], s["channels"], s["sample_rate"]))
    frames = np.frombuffer(decode(path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "bgr24"), np.uint8)
    height_, pictures = movies[width]
    want = pictures[:, ::-1, :, :].reshape(-1)
    check(frames.size == want.size and np.array_equal(frames, want),
          "%s: the decoded frames are the source's flipped (%d bytes, %d expected)" % (path, frames.size, want.size))
    samples = np.frombuffer(decode(path, "-map", "0:a", "-f", "s16le", "-acodec", "pcm_s16le"), "<i2")
    if codec == "pcm_s16le":
        check(np.array_equal(samples.astype(int), src[ch].astype(int)),
              "%s: %d samples, the source's %d" % (path, samples.size, src[ch].size))
    else:
        # Whole ADPCM blocks: at least the source's samples, the rest silence.
        want = np.round(sine).astype("<i2").reshape(-1).astype(float)
        got = samples[:want.size].astype(float)
        snr = 10 * np.log10(np.sum(want ** 2) / max(np.sum((got - want) ** 2), 1.0)) if got.size == want.size else 0
        check(samples.size >= want.size and snr > 20,
              "%s: %d samples (source %d), %.1f dB from the source" % (path, samples.size, want.size, snr))

finish()
