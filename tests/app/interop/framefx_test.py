"""Effects in the frame path, judged by numpy on ffmpeg's frames.

ffmpeg makes a 2 s testsrc AVI (64 x 48, rawvideo bgr24, 25 fps, a frame
counter on each picture).  The Windows side puts it on the ruler track and
renders project frames as BMP files with the test plug-ins of
videotestfx.dll in place:
- the test invert on the event, on the video track or as an output effect:
  each frame equals 255 - x of ffmpeg's frame; the output effect also
  inverts the black background after the event (all 255);
- a cross-fade transition dropped on the overlap of the base event (source
  from 0 s) and an overlay event from 0.4 s (source from 1 s): the carrier
  spans 0.4 s .. 2 s, so at project frame 20 the progress is 0.25 and the
  picture equals 0.75 x base + 0.25 x overlay within 1; run from the overlay
  back to the base, 0.25 x base + 0.75 x overlay.  Before the carrier the
  base event alone is shown;
- an invert with keyframes (full at the event's start, none one second
  into it) on an event from 0.4 s: each frame equals x + (255 - 2x) x the
  amount interpolated at the frame's time within the event, within 1;
- an overlay event without a transition (testsrc2 at 32 x 48, from 0.4 s,
  on a layer above a base event that ends at 1.2 s): where it is placed
  (columns 16..47, its own size) it covers the base event exactly, the base
  shows beside it, and after the base's end the background does; with the
  test invert as the track's compositor the placed columns are 255 - x of
  the overlay's frame instead; a 96 x 48 overlay that fills the frame
  cropped (columns 16..79 of it shown) covers the whole frame, copied or
  through the compositor.
"""
import os
import subprocess

import numpy as np

from talun_media import bmp_pixels
from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("framefx")
P = lambda name: os.path.join(out, name)
W, H = 64, 48
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=25:duration=2" % (W, H),
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("src.avi"))

tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=32x%d:rate=25:duration=2" % H,
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("tall.avi"))
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=96x%d:rate=25:duration=2" % H,
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("wide.avi"))

# name first-frame count (the base event starts at 0 s, "keyed" at 0.4 s)
cases = [("event", 0, 4), ("track", 10, 3), ("output", 48, 4), ("fade", 8, 13), ("fadeback", 20, 1),
         ("keyed", 8, 40), ("over", 8, 42), ("overcomp", 8, 42), ("overcrop", 8, 30), ("overcropcomp", 8, 30)]
with open(P("cases.txt"), "w") as f:
    for name, first, count in cases:
        f.write("%s src.avi %d %d %g\n" % (name, first, count, 0.4 if name == "keyed" else 0))

run_windows("DISABLED_FrameFxInterop.RenderTheCases", out)

raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("src.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
src = np.frombuffer(raw, np.uint8).reshape(-1, H, W, 3).astype(np.int32)
check(len(src) == 50, "ffmpeg's frames: %d" % len(src))
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("tall.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
tall = np.frombuffer(raw, np.uint8).reshape(-1, H, 32, 3).astype(np.int32)
check(len(tall) == 50, "ffmpeg's frames of the overlay: %d" % len(tall))
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("wide.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
wide = np.frombuffer(raw, np.uint8).reshape(-1, H, 96, 3).astype(np.int32)


def got(name, f):
    return bmp_pixels(P("%s_%d.bmp" % (name, f))).astype(np.int32)


for name, first, count in cases[:3]:
    for f in range(first, first + count):
        want = 255 - src[f] if f < 50 else np.full((H, W, 3), 255, np.int32)
        diff = np.abs(got(name, f) - want).max()
        check(diff == 0, "%s frame %d: 255 - x of ffmpeg's frame (largest difference %d)" % (name, f, diff))

# Frames 8 and 9 are before the carrier (0.4 s is frame 10): the base alone.
for f in (8, 9):
    check(np.array_equal(got("fade", f), src[f]), "frame %d before the transition shows the base event" % f)
# Frame 10 is the carrier's start: progress 0, the base.
check(np.abs(got("fade", 10) - src[10]).max() <= 1, "progress 0 shows the base event")
for name, wa in (("fade", 0.75), ("fadeback", 0.25)):
    a, b = src[20].astype(np.float64), src[25 + 10].astype(np.float64)
    want = wa * a + (1 - wa) * b
    diff = np.abs(got(name, 20) - want).max()
    check(diff <= 1, "%s at 0.25: numpy's blend within 1 (largest difference %.2f)" % (name, diff))
    check(not np.array_equal(src[20], src[35]), "the two frames differ")

# The keyframed invert: its amount runs from 1 at the event's start (0.4 s,
# frame 10) to 0 one second later (frame 35) and stays 0; the effect sees
# the time of each frame relative to its event.
bad = []
for f in range(8, 48):
    if f < 10:
        want = np.zeros((H, W, 3))
    else:
        x = src[f - 10].astype(np.float64)
        amount = max(0.0, 1.0 - (f - 10) / 25.0)
        want = x + (255 - 2 * x) * amount
    diff = np.abs(got("keyed", f) - want).max()
    if diff > 1:
        bad.append((f, round(float(diff), 2)))
check(not bad, "keyed invert unlike numpy's x + (255 - 2x) * amount (frame, largest difference): %r" % bad[:6])

# The overlay: project frame f shows its frame f - 10 in columns 16..47
# from frame 10 (0.4 s) on; the base event (frames 0..29) or the black
# background beside it.
for name in ("over", "overcomp"):
    bad = []
    for f in range(8, 50):
        want = src[f].copy() if f < 30 else np.zeros((H, W, 3), np.int32)
        if f >= 10:
            picture = tall[f - 10]
            want[:, 16:48] = 255 - picture if name == "overcomp" else picture
        diff = np.abs(got(name, f) - want).max()
        if diff:
            bad.append((f, int(diff)))
    check(not bad, "%s: the placed overlay over the base or the background (frame, largest difference): %r"
          % (name, bad[:6]))
check(not np.array_equal(tall[5][:, :], src[15][:, 16:48]), "the overlay's picture differs from the base's")
for name in ("overcrop", "overcropcomp"):
    bad = []
    for f in range(8, 38):
        want = src[f].copy()
        if f >= 10:
            picture = wide[f - 10][:, 16:80]
            want = 255 - picture if name == "overcropcomp" else picture
        diff = np.abs(got(name, f) - want).max()
        if diff:
            bad.append((f, int(diff)))
    check(not bad, "%s: the cropped overlay covers the frame (frame, largest difference): %r" % (name, bad[:6]))

finish()
