"""The picture of the video ruler track, judged by ffmpeg.

ffmpeg makes testsrc AVIs (rawvideo bgr24, a frame counter on each
picture) at 25 and 50 fps.  The Windows side puts one event on the ruler
track for each case and renders project frames through the render callback
of a video output (or hands out media frames through the fetch callback),
as BMP files; they must equal ffmpeg's decode of the frames the mapping
chooses (select=eq(n,k)):
- a take shorter than its event loops; a reversed take runs backwards in
  each loop; before and after the event the background is black;
- a 4:3 picture in a 16:9 output has left and right bars of the event's
  background colour whose columns match ffmpeg's
  scale=...:force_original_aspect_ratio=decrease,pad within one pixel, and
  with the crop flag there are no bars and the picture is cut at the top
  and bottom, not squeezed;
- interlaced output (upper and lower field first) equals ffmpeg's
  tinterlace of the frame pairs at twice the rate;
- the fetch callback hands out the media frames themselves;
- an event's pan/crop box shows that part of the picture over the whole
  output, as ffmpeg's crop and scale of it.
"""
import os
import subprocess

import numpy as np

from talun_media import bmp_pixels
from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("framerender")
P = lambda name: os.path.join(out, name)
W, H = 64, 48


def make(name, rate, seconds):
    tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=%d:duration=%g" % (W, H, rate, seconds),
         "-c:v", "rawvideo", "-pix_fmt", "bgr24", P(name))


make("src25.avi", 25, 2)
make("src50.avi", 50, 2)


def decode(path, vf=None, size=(W, H)):
    args = ["ffmpeg", "-v", "error", "-i", path]
    if vf:
        args += ["-vf", vf]
    args += ["-f", "rawvideo", "-pix_fmt", "bgr24", "-"]
    raw = subprocess.run(args, stdout=subprocess.PIPE, check=True).stdout
    w, h = size
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3)


def select(path, k):
    """One frame by ffmpeg's select filter."""
    return decode(path, "select=eq(n\\,%d)" % k)[0]


bmp = bmp_pixels


# name file fps start length offset take reversed flags width height interlace frames fetch bar-rgb [box]
BOX = (8, 12, 56, 48)  # a pan/crop box of 48 x 36, the picture's 4:3
cases = [
    ("loop", "src25.avi", 25, 0.4, 1.2, 0.2, 0.4, 0, 1, W, H, 0, 44, 0, (0, 0, 0)),
    ("back", "src25.avi", 25, 0.4, 1.2, 0.2, 0.4, 1, 1, W, H, 0, 44, 0, (0, 0, 0)),
    ("fetch", "src25.avi", 25, 0.4, 1.2, 0.2, 0.4, 1, 1, W, H, 0, 44, 1, (0, 0, 0)),
    ("bars", "src25.avi", 25, 0, 2, 0, 2, 0, 1, 128, 72, 0, 3, 0, (0, 0, 1)),
    ("crop", "src25.avi", 25, 0, 2, 0, 2, 0, 0x41, 128, 72, 0, 3, 0, (0, 0, 1)),
    ("upper", "src50.avi", 25, 0, 2, 0, 2, 0, 1, W, H, 1, 10, 0, (0, 0, 0)),
    ("lower", "src50.avi", 25, 0, 2, 0, 2, 0, 1, W, H, 2, 10, 0, (0, 0, 0)),
    ("panned", "src25.avi", 25, 0, 2, 0, 2, 0, 1, W, H, 0, 6, 0, (0, 0, 0), BOX),
]
with open(P("cases.txt"), "w") as f:
    for c in cases:
        box = c[15] if len(c) > 15 else (0, 0, 0, 0)
        f.write(" ".join(str(v) for v in c[:14]) + " %g %g %g" % c[14] + " %g %g %g %g\n" % box)

run_windows("DISABLED_FrameRenderInterop.RenderTheCases", out)

src25 = decode(P("src25.avi"))
src50 = decode(P("src50.avi"))
check(len(src25) == 50 and len(src50) == 100, "ffmpeg's frames: %d, %d" % (len(src25), len(src50)))
check(np.array_equal(select(P("src25.avi"), 17), src25[17]), "select picks the decoded frame")


def expected_media(f, fps, start, length, offset, take, reversed_):
    """The mapping: frames of the event, the take looping over its length."""
    s, n = int(start * fps + 1e-5), max(int(length * fps + 1e-5), 1)
    if f < s or f >= s + n:
        return None
    m = int(int((f - s) / fps * 1e7 + 0.5) * 1e-7 * 25 + 1e-5)
    off, ln = int(offset * 25 + 1e-5), max(int(take * 25 + 1e-5), 1)
    r = m % ln
    if reversed_:
        r = ln - r - 1
    return off + r


for name, file, fps, start, length, offset, take, rev, flags, w, h, il, frames, fetch, bar in cases[:3]:
    bad = []
    for f in range(frames):
        got = bmp(P("%s_%d.bmp" % (name, f)))
        k = expected_media(f, fps, start, length, offset, take, rev)
        want = np.zeros((H, W, 3), np.uint8) if k is None else src25[k]
        if not np.array_equal(got, want):
            bad.append((f, k))
    check(not bad, "%s: frames unlike ffmpeg's (project frame, media frame): %r" % (name, bad[:6]))


def bar_columns(img, colour):
    """Columns wholly of the bar colour at the left and at the right."""
    full = np.all(np.all(img == colour, axis=2), axis=0)
    left = 0
    while left < len(full) and full[left]:
        left += 1
    right = 0
    while right < len(full) and full[len(full) - 1 - right]:
        right += 1
    return left, right


pad = decode(P("src25.avi"), "scale=128:72:force_original_aspect_ratio=decrease,pad=128:72:(ow-iw)/2:(oh-ih)/2:color=blue",
             (128, 72))
blue = np.array([255, 0, 0], np.uint8)
fill = decode(P("src25.avi"), "scale=128:96,crop=128:72:0:12", (128, 72))
squeeze = decode(P("src25.avi"), "scale=128:72", (128, 72))
for f in range(3):
    ours = bar_columns(bmp(P("bars_%d.bmp" % f)), blue)
    theirs = bar_columns(pad[f], blue)
    check(ours[0] > 0 and abs(ours[0] - theirs[0]) <= 1 and abs(ours[1] - theirs[1]) <= 1,
          "bars of frame %d: ours %r, ffmpeg's %r" % (f, ours, theirs))
    check(ours[0] <= ours[1] <= ours[0] + 1, "equal bars, the odd pixel right: %r" % (ours,))
    crop = bmp(P("crop_%d.bmp" % f))
    check(bar_columns(crop, blue) == (0, 0), "the cropped picture fills the width")
    check(not np.all(np.all(crop == blue, axis=2), axis=1).any(), "and the height")
    # Cropped, not squeezed: nearer to ffmpeg's picture scaled to the width
    # and cut top and bottom than to the whole picture squeezed in.
    near = lambda img: float(np.mean(np.abs(crop.astype(int) - img.astype(int))))
    cut, squeezed = near(fill[f]), near(squeeze[f])
    check(cut < 12 and cut < squeezed / 2,
          "frame %d is cropped (differences: cut %.1f, squeezed %.1f)" % (f, cut, squeezed))

# The pan/crop box picks the part of the picture shown, scaled to the whole
# output: ffmpeg's crop of the box, scaled.
left, top_, right, bottom_ = BOX
boxed = decode(P("src25.avi"), "crop=%d:%d:%d:%d,scale=%d:%d" % (right - left, bottom_ - top_, left, top_, W, H))
for f in range(6):
    panned = bmp(P("panned_%d.bmp" % f)).astype(int)
    near, whole = float(np.mean(np.abs(panned - boxed[f]))), float(np.mean(np.abs(panned - src25[f])))
    check(near < 12 and near < whole / 2,
          "frame %d shows the pan/crop box scaled to the picture (differences: box %.1f, whole %.1f)" % (f, near, whole))

# The two fields of each output frame, from two 50 fps frames.
top = decode(P("src50.avi"), "field=top", (W, H // 2))
bottom = decode(P("src50.avi"), "field=bottom", (W, H // 2))
# tinterlace=merge takes the first field of each pair as the upper one:
# upper first, the upper field of frame 2k and the lower of 2k + 1; lower
# first, the upper field of frame 2k + 1 and the lower of 2k.  The filter
# works in YUV: both sides are compared as yuv444p, a per-pixel conversion
# that rows do not change.
def yuv(raw, height):
    return subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "%dx%d" % (W, height),
                           "-i", "-", "-f", "rawvideo", "-pix_fmt", "yuv444p", "-"],
                          input=raw, stdout=subprocess.PIPE, check=True).stdout


for name, up, low in (("upper", 0, 1), ("lower", 1, 0)):
    fields = b"".join(top[2 * k + up].tobytes() + bottom[2 * k + low].tobytes() for k in range(10))
    merged = subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "%dx%d" % (W, H // 2),
                             "-r", "50", "-i", "-", "-vf", "format=yuv444p,tinterlace=merge", "-f", "rawvideo",
                             "-pix_fmt", "yuv444p", "-"], input=fields, stdout=subprocess.PIPE, check=True).stdout
    size = W * H * 3
    ours = yuv(b"".join(bmp(P("%s_%d.bmp" % (name, f))).tobytes() for f in range(10)), H)
    bad = [f for f in range(10) if ours[f * size:(f + 1) * size] != merged[f * size:(f + 1) * size]]
    check(len(merged) == 10 * size and not bad,
          "%s field first: frames unlike ffmpeg's tinterlace=merge of the fields: %r" % (name, bad))
finish()
