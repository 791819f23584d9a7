"""MP3 files made by ffmpeg (constant and variable bit rate, with and
without a "Xing"/"Info" frame, MPEG-1 and MPEG-2, ID3 tags at both ends)
read through the file library.

Judges: ffprobe gives the format and a length that counts the decoder's
delay; this script's own walk over the frame headers (and the encoder's
delay and padding in the "Xing"/"Info" frame) gives the exact length; and
ffmpeg's own decoder gives the samples, which the library's decode must
follow with a correlation above 0.99.  Seeks: the samples after a seek to
t must match ffmpeg's from t, landing within one frame of t.
"""
import json
import os
import subprocess

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool
from talun_media import mp3_frame_index as frame_index

out = scratch_dir("mp3")
P = lambda name: os.path.join(out, name)

# Chirps, so that a shifted decode can't look like the right one.
CHIRP = "0.6*sin(2*PI*(150+900*t)*t)"
CHIRP2 = "0.5*sin(2*PI*(2500-700*t)*t)"
FILES = [
    # name, rate, channels, encoder arguments
    ("in_cbr128_stereo.mp3", 44100, 2, ["-b:a", "128k"]),
    ("in_vbr_mono.mp3", 44100, 1, ["-q:a", "4"]),
    ("in_cbr_noxing_48k.mp3", 48000, 2, ["-b:a", "192k", "-write_xing", "0", "-id3v2_version", "0"]),
    ("in_mpeg2_22k_mono.mp3", 22050, 1, ["-b:a", "48k", "-write_id3v1", "1"]),
    ("in_vbr_stereo_32k.mp3", 32000, 2, ["-q:a", "2"]),
]
for name, rate, ch, args in FILES:
    expr = CHIRP if ch == 1 else CHIRP + "|" + CHIRP2
    tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "aevalsrc=%s:s=%d:d=2.7" % (expr, rate), "-c:a", "libmp3lame", *args, P(name))

def probe(path):
    text, _ = tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)
    return json.loads(text)["streams"][0]


def ffmpeg_pcm(path, ch):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                         stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=True, timeout=120).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, ch).astype(np.float64)


def corr(a, b):
    n = min(len(a), len(b))
    if n < 64:
        return 0.0
    a, b = a[:n].ravel(), b[:n].ravel()
    if not a.any() or not b.any():
        return 0.0
    return float(np.corrcoef(a, b)[0, 1])


expected = {}
for name, rate, ch, args in FILES:
    offsets, spf, gap, hrate, hch = frame_index(P(name))
    lead = gap[0] + 529 if gap else 0
    length = len(offsets) * spf - (gap[0] + gap[1] if gap else 0)
    expected[name] = (length, spf, lead, len(offsets))
    total = len(offsets) * spf
    # Seek targets: the start, inside the first frames, frame edges of the
    # decoder's output, the middle, and close to the end.
    targets = sorted({1, 577, spf - lead % spf if lead else spf, 3 * spf + 17, length // 2 + 5,
                      max(0, length - 3000)})
    open(P(name + ".seeks"), "w").write("\n".join(str(t) for t in targets) + "\n")

run_windows("DISABLED_Mp3Interop.*", out)

info = {}
for line in open(P("read.txt")).read().splitlines():
    name, *fields = line.split()
    info[name] = [int(x) for x in fields]
check(set(info) == {f[0] for f in FILES}, "read %d of %d files" % (len(info), len(FILES)))

for name, rate, ch, args in FILES:
    if name not in info:
        continue
    cookie, tag, channels, srate, bits, frames = info[name]
    length, spf, lead, nframes = expected[name]
    pr = probe(P(name))
    check(cookie == 3, "%s: opened by filter %d, not the MP3 filter" % (name, cookie))
    check([tag, channels, srate, bits] == [1, int(pr["channels"]), int(pr["sample_rate"]), 16],
          "%s: format %r, ffprobe %s channels at %s Hz" % (name, info[name], pr["channels"], pr["sample_rate"]))
    # ffprobe's duration counts every frame; its start time is the delay it
    # skips.  Their difference is the length within the decoder's delay.
    probed = (float(pr["duration"]) - float(pr.get("start_time", 0) or 0)) * srate
    check(abs(frames - probed) <= 529 + 576 + 1,
          "%s: length %d, ffprobe %.1f (beyond the decoder delay)" % (name, frames, probed))
    check(frames == length, "%s: length %d, the frame index gives %d (%d frames)" % (name, frames, length, nframes))
    ref = ffmpeg_pcm(P(name), ch)
    mine = np.frombuffer(open(P(name + ".pcm"), "rb").read(), dtype="<i2").reshape(-1, ch).astype(np.float64)
    check(len(mine) == frames, "%s: %d frames read of %d" % (name, len(mine), frames))
    check(abs(len(ref) - len(mine)) <= spf, "%s: %d frames, ffmpeg decodes %d" % (name, len(mine), len(ref)))
    for c in range(ch):
        r = corr(mine[:, c], ref[:, c])
        check(r > 0.99, "%s channel %d: correlation %.5f with ffmpeg's decode" % (name, c, r))
    for t in [int(x) for x in open(P(name + ".seeks")).read().split()]:
        part = np.frombuffer(open(P("%s.seek%d" % (name, t)), "rb").read(), dtype="<i2").reshape(-1, ch)
        part = part.astype(np.float64)
        check(len(part) == min(4608, frames - t), "%s seek %d: %d frames read" % (name, t, len(part)))
        # The best-matching place of ffmpeg's decode must lie within one
        # frame of the target.
        best, lag = -2.0, None
        for d in range(-spf, spf + 1):
            if t + d < 0:
                continue
            r = corr(part[:, 0], ref[t + d:, 0])
            if r > best:
                best, lag = r, d
        check(best > 0.99 and abs(lag) < spf,
              "%s seek %d: best correlation %.4f at %r samples from the target" % (name, t, best, lag))
        print("%s seek %d: lands %+d samples off, correlation %.6f" % (name, t, lag, best))

finish()
