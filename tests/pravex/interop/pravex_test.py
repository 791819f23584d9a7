"""The playing build of the media reader (pravex.dll) against ffmpeg and numpy.

ffmpeg makes an AVI (rawvideo bgr24 with a frame counter in each frame, and
pcm_s16le).  Read through pravex, its audio must equal ffmpeg's decode
sample for sample, the audio after a seek to sample frame 44100 (and back to
1000) the slice there, with the frame reached reported; its frames must
equal ffmpeg's after the row flip, each with the stream times of its frame
number; the splitter's outputs carry their formats.  Played into a window,
the position advances.
"""
import os

import numpy as np

from talun_interop import alsa_file_sink, check, finish, run_windows, scratch_dir, tool

out = scratch_dir("pravex")
P = lambda name: os.path.join(out, name)

W, H, FPS, FRAMES, RATE, CH = 64, 48, 25, 75, 44100, 2
rng = np.random.default_rng(63)
frames = rng.integers(0, 256, (FRAMES, H, W, 3), dtype=np.uint8)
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
# The same pictures alone, for playing into a window.
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-an", "-c:v", "copy", P("video.avi"))
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", P("ref.bgr"))
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-f", "s16le", "-ac", str(CH), P("ref.s16"))
ref_video = np.fromfile(P("ref.bgr"), dtype=np.uint8).reshape(-1, H, W, 3)
ref_audio = np.fromfile(P("ref.s16"), dtype=np.int16).reshape(-1, CH)
check(ref_video.shape[0] == FRAMES, "ffmpeg decodes %d frames" % ref_video.shape[0])

# Played sound goes into a file, not to a device another test holds.
home, _ = alsa_file_sink(out)
run_windows("DISABLED_PravexInterop.*", out, extra_env={"HOME": home})

outputs = [line.split() for line in open(P("outputs.txt")).read().splitlines()]
check([int(o[0]) for o in outputs] == [2, 1], "the splitter's outputs are video then audio: %s" % outputs)
check([int(x) for x in outputs[0][1:]] == [W, H, 24], "the video output's header %s" % outputs[0][1:])
check([int(x) for x in outputs[1][1:]] == [1, CH, RATE, 16], "the audio output's format %s" % outputs[1][1:])

tag, channels, rate, bits, count = [int(x) for x in open(P("audio.txt")).read().split()]
check((tag, channels, rate, bits) == (1, CH, RATE, 16), "audio format %s" % [tag, channels, rate, bits])
check(abs(count - len(ref_audio)) <= RATE // 100, "sample count %d, ffmpeg %d" % (count, len(ref_audio)))
got = np.fromfile(P("audio.raw"), dtype=np.int16).reshape(-1, CH)
check(got.shape == ref_audio.shape and np.array_equal(got, ref_audio),
      "audio equals ffmpeg's decode (%d of %d frames)" % (len(got), len(ref_audio)))
for line in open(P("seeks.txt")).read().splitlines():
    at, actual, position, n = [int(x) for x in line.split()]
    check(actual == at, "a seek to %d reports %d reached" % (at, actual))
    check(abs(position - at * 10000000 // RATE) <= 1, "the record's position is the stream time %d" % position)
    part = np.fromfile(P("seek%d.raw" % at), dtype=np.int16).reshape(-1, CH)
    want = ref_audio[at:at + 22050]
    check(part.shape == want.shape and np.array_equal(part, want),
          "after a seek to %d the first read is the audio there (%d frames)" % (at, len(part)))

held = np.fromfile(P("held2000.raw"), dtype=np.int16).reshape(-1, CH)
check(len(held) > 0 and np.array_equal(held, ref_audio[2000:2000 + len(held)]),
      "a read of no frames after a seek to 2000 hands out the sample there (%d frames)" % len(held))

w, h, vbits, fps = open(P("video.txt")).read().split()
# The system's reader hands the pictures out as 24- or 32-bit RGB.
check((int(w), int(h)) == (W, H) and int(vbits) in (24, 32), "video format %s" % [w, h, vbits])
px_bytes = int(vbits) // 8
vid = np.fromfile(P("video.raw"), dtype=np.uint8)
check(vid.size == FRAMES * W * H * px_bytes, "all frames handed out: %d bytes" % vid.size)
if vid.size == FRAMES * W * H * px_bytes:
    vid = vid.reshape(FRAMES, H, W, px_bytes)[:, ::-1, :, :3]
    check(np.array_equal(vid, ref_video), "frames equal ffmpeg's after the row flip")
times = [[int(x) for x in line.split()] for line in open(P("times.txt")).read().splitlines()]
period = 10000000 // FPS
check(all(abs(t[0] - k * period) <= 1 and abs(t[1] - (k + 1) * period) <= 1 and t[2] == t[1]
          for k, t in enumerate(times)), "frame k runs from k/25 s to (k+1)/25 s: %s" % times[:3])

first, pos = [int(x) for x in open(P("playpos.txt")).read().split()]
check(pos > first, "the play position advanced: %d -> %d" % (first, pos))
tool("ffmpeg", "-loglevel", "error", "-y", "-i", P("in.avi"), "-f", "rawvideo", "-pix_fmt", "gray", P("ref.gray"))
ref_gray = np.fromfile(P("ref.gray"), dtype=np.uint8).reshape(-1, H, W).astype(float)
dib = open(P("current.dib"), "rb").read()
hdr = int.from_bytes(dib[0:4], "little")
bw, bh = int.from_bytes(dib[4:8], "little", signed=True), int.from_bytes(dib[8:12], "little", signed=True)
bpp, comp = int.from_bytes(dib[14:16], "little"), dib[16:20]
check((bw, abs(bh)) == (W, H), "the renderer's current image is %dx%d" % (bw, bh))
if comp == b"\0\0\0\0":
    px = np.frombuffer(dib[hdr:hdr + W * H * bpp // 8], dtype=np.uint8).reshape(H, W, bpp // 8)[:, :, :3]
    if bh > 0:
        px = px[::-1]
    luma = px.astype(float) @ [0.114, 0.587, 0.299]
else:
    # A planar YUV picture: its first plane is the luma, top row first.
    luma = np.frombuffer(dib[hdr:hdr + W * H], dtype=np.uint8).reshape(H, W).astype(float)
corr = [np.corrcoef(luma.ravel(), ref_gray[k].ravel())[0, 1] for k in range(FRAMES)]
best = int(np.argmax(corr))
# Not judged yet: the system's video renderer holds the picture in a YUV
# layout not decoded here, and draws it past the screen's device context.
print("the renderer's picture after a pause at 1 s: compression %r, best match frame %d (correlation %.3f)"
      % (comp, best, corr[best]))
finish()
