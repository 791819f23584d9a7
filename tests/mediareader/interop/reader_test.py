"""The media reader against ffmpeg, ffprobe and numpy.

An AVI made by ffmpeg (rawvideo bgr24 with a frame counter drawn in each
frame, and pcm_s16le) is read through the reader's step-by-step graph (file
reader and AVI splitter): its audio must equal ffmpeg's decode sample for
sample, its frames ffmpeg's after the row flip (the reader hands out
bottom-up bitmaps), and the audio after a seek to sample frame 44100 (and
back to 1000) must equal the python slice there.  A file written through the
AVI multiplexer with two push streams must show, to ffprobe, 50 frames at
25 fps and 88200 audio sample frames, with the written pixels and samples.
"""
import json
import os

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("mediareader")
P = lambda name: os.path.join(out, name)

W, H, FPS, FRAMES, RATE, CH = 64, 48, 25, 75, 44100, 2
rng = np.random.default_rng(60)
frames = rng.integers(0, 256, (FRAMES, H, W, 3), dtype=np.uint8)
# The frame counter: frame k shows k as eight white or black 4x4 blocks
# along the top edge.
for k in range(FRAMES):
    for bit in range(8):
        frames[k, 0:4, bit * 4:bit * 4 + 4, :] = 255 if (k >> bit) & 1 else 0
frames.tofile(P("frames.bgr"))
samples = FRAMES * RATE // FPS
audio = rng.integers(-20000, 20000, (samples, CH), dtype=np.int16)
audio.tofile(P("audio.s16"))
tool("ffmpeg", "-loglevel", "error", "-y",
     "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "%dx%d" % (W, H), "-r", str(FPS), "-i", P("frames.bgr"),
     "-f", "s16le", "-ar", str(RATE), "-ac", str(CH), "-i", P("audio.s16"),
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", P("in.avi"))

# ffmpeg's own decode is the reference.
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", P("ref.bgr"))
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-f", "s16le", "-ac", str(CH), P("ref.s16"))
ref_video = np.fromfile(P("ref.bgr"), dtype=np.uint8).reshape(-1, H, W, 3)
ref_audio = np.fromfile(P("ref.s16"), dtype=np.int16).reshape(-1, CH)
check(ref_video.shape[0] == FRAMES and np.array_equal(ref_video, frames), "ffmpeg decodes the frames it was given")

tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-f", "lavfi", "-i",
     "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg",
     P("in.mpg"))

run_windows("DISABLED_ReaderInterop.*", out)

print("MPEG-1 through the splitter: 0x%s" % open(P("mpeg1.txt")).read().strip())
kinds = [int(x) for x in open(P("kinds.txt")).read().split()]
check(kinds == [2, 1], "the splitter's outputs are video then audio: %s" % kinds)

tag, channels, rate, bits, count = [int(x) for x in open(P("audio.txt")).read().split()]
check((tag, channels, rate, bits) == (1, CH, RATE, 16), "audio format %s" % [tag, channels, rate, bits])
check(count == len(ref_audio), "sample count %d, ffmpeg %d" % (count, len(ref_audio)))
got = np.fromfile(P("audio.raw"), dtype=np.int16).reshape(-1, CH)
check(got.shape == ref_audio.shape and np.array_equal(got, ref_audio),
      "audio equals ffmpeg's decode sample for sample (%d of %d frames)" % (len(got), len(ref_audio)))
for at in (44100, 1000):
    part = np.fromfile(P("seek%d.raw" % at), dtype=np.int16).reshape(-1, CH)
    want = ref_audio[at:at + 22050]
    check(part.shape == want.shape and np.array_equal(part, want),
          "after a seek to %d the audio is the slice there (%d frames read)" % (at, len(part)))

w, h, vbits, fps, vcount, handed = open(P("video.txt")).read().split()
check((int(w), int(h), int(vbits)) == (W, H, 24), "video format %s" % [w, h, vbits])
check(abs(float(fps) - FPS) < 1e-6, "frame rate %s" % fps)
check(int(vcount) == FRAMES and int(handed) == FRAMES, "frame count %s, frames handed out %s" % (vcount, handed))
vid = np.fromfile(P("video.raw"), dtype=np.uint8)
check(vid.size == FRAMES * W * H * 3, "all frames handed out: %d bytes" % vid.size)
if vid.size == FRAMES * W * H * 3:
    vid = vid.reshape(FRAMES, H, W, 3)[:, ::-1]  # bottom-up rows
    check(np.array_equal(vid, ref_video), "frames equal ffmpeg's after the row flip")
    counters = [sum(1 << b for b in range(8) if vid[k, 1, b * 4 + 1, 0] == 255) for k in range(FRAMES)]
    check(counters == list(range(FRAMES)), "the frame counters run 0..%d in order" % (FRAMES - 1))

# The written files: video alone, and video with audio where the
# multiplexer takes audio (the Windows side skips it otherwise).
def check_written(path, with_audio):
    probe = json.loads(tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path)[0])
    streams = {s["codec_type"]: s for s in probe["streams"]}
    v = streams.get("video", {})
    check(v.get("nb_read_frames") == "50", "ffprobe counts 50 frames: %s" % v.get("nb_read_frames"))
    check(v.get("r_frame_rate") == "25/1", "frame rate 25: %s" % v.get("r_frame_rate"))
    check((v.get("width"), v.get("height")) == (W, H), "frame size %sx%s" % (v.get("width"), v.get("height")))
    tool("ffmpeg", "-loglevel", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", P("written.bgr"))
    wv = np.fromfile(P("written.bgr"), dtype=np.uint8)
    check(wv.size == 50 * W * H * 3, "50 frames decoded from %s: %d bytes" % (os.path.basename(path), wv.size))
    if wv.size == 50 * W * H * 3:
        wv = wv.reshape(50, H, W, 3)[:, ::-1].reshape(50, -1)
        want = (np.arange(50)[:, None] * 5 + np.arange(W * H * 3)[None, :]) & 0xFF
        check(np.array_equal(wv, want.astype(np.uint8)), "the written frames are those handed over")
    if not with_audio:
        check("audio" not in streams, "no audio stream in the video-only file")
        return
    a = streams.get("audio", {})
    check(a.get("sample_rate") == "44100" and a.get("channels") == 2, "audio 44100 Hz stereo")
    tool("ffmpeg", "-loglevel", "error", "-y", "-i", path, "-f", "s16le", P("written.s16"))
    wa = np.fromfile(P("written.s16"), dtype=np.int16).reshape(-1, 2)
    want = ((np.arange(88200 * 2) // 2 * 7) & 0xFFFF).astype(np.uint16).view(np.int16).reshape(-1, 2)
    check(len(wa) == 88200, "88200 audio sample frames written: %d" % len(wa))
    check(len(wa) == 88200 and np.array_equal(wa, want), "the written samples are those handed over")


# Each file is missing only when the Windows side skipped it for a limit
# of the platform it named.
if os.path.exists(P("written.avi")):
    check_written(P("written.avi"), False)
if os.path.exists(P("written_av.avi")):
    check_written(P("written_av.avi"), True)
finish()
