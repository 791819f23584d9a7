"""Thumbnails of a video event in the Tracks window, judged by ffmpeg.

ffmpeg makes a 2 s testsrc AVI (160 x 120, 25 fps, a frame counter on each
picture).  The Windows side puts it on a video track and paints the event
area several times while the frame cache's worker renders the wanted
pictures; it saves the painted picture and the event's place.  The first
thumbnail (at the event's start) and the last (ending at the event's end)
must show the frames their times choose: each is nearer to ffmpeg's frame
of that number, scaled to the thumbnail's size, than to any other frame,
and near it in value.  With "Draw End Frames Only" on, the strip holds
those two thumbnails and nothing between them: the event's white ground.
With the edit cursor at 1.4 s the thumbnail whose time range holds it
("Animate Video Events") shows frame 35, the cursor's, not its own.
"""
import os
import struct
import subprocess

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("videothumbs")
P = lambda name: os.path.join(out, name)
W, H, FPS = 160, 120, 25
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=%d:duration=2" % (W, H, FPS),
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("clip.avi"))

run_windows("DISABLED_VideoThumbsInterop.PaintTheThumbnails", out)
run_windows("DISABLED_VideoThumbsInterop.PaintTheEndFramesOnly", out)
run_windows("DISABLED_VideoThumbsInterop.PaintTheCursorFrame", out)
# The painted strips join the run's screenshots for a person to look at.
shots = os.path.join(os.environ.get("TALUN_BUILD_DIR", out), "screenshots")
os.makedirs(shots, exist_ok=True)
for name in ("strip", "ends", "cursor"):
    tool("ffmpeg", "-v", "error", "-y", "-i", P(name + ".bmp"), os.path.join(shots, "videothumbs_%s.png" % name))


def scaled(size):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("clip.avi"), "-vf", "scale=%d:%d" % size,
                          "-f", "rawvideo", "-pix_fmt", "bgr24", "-"], stdout=subprocess.PIPE, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, size[1], size[0], 3).astype(int)


def painted(name):
    raw = open(P(name + ".bmp"), "rb").read()
    off = struct.unpack_from("<I", raw, 10)[0]
    pw, ph = struct.unpack_from("<ii", raw, 18)
    picture = np.frombuffer(raw, np.uint8, pw * abs(ph) * 4, off).reshape(abs(ph), pw, 4)[:, :, :3]
    fields = open(P(name + ".txt")).read().split()
    left, top, right, bottom, start_x = map(int, fields[:5])
    tp = float(fields[5])
    th = (bottom - top) - 6
    tw = (W * th + H // 2) // H
    return picture, top, start_x, tp, th, tw


length = 2 * 10 ** 7


def judge_slots(name, picture, top, start_x, tp, th, tw, slots):
    """Each (time, frame) slot's thumbnail is nearest to ffmpeg's frame of
    that number, scaled to the thumbnail's size."""
    frames = scaled((tw, th))
    # The right part of a slot: the frame number is drawn at its bottom left;
    # the moving colour band at the bottom tells frames of one second apart.
    cols = slice(tw * 2 // 5, tw)
    for time, frame in slots:
        x = start_x + int(time / tp + 0.5)
        shown = picture[top + 3:top + 3 + th, x:x + tw].astype(int)
        if not check(shown.shape == (th, tw, 3), "%s: the slot at x %d lies inside the picture" % (name, x)):
            continue
        diffs = [float(np.mean(np.abs(shown[:, cols] - f[:, cols]))) for f in frames]
        best = int(np.argmin(diffs))
        check(abs(best - frame) <= 0 and diffs[frame] < 20,
              "%s: the thumbnail at %.2f s shows frame %d (nearest %d, differences %.1f vs %.1f)"
              % (name, time / 1e7, frame, best, diffs[frame], diffs[best]))


def judge(name, ends_only):
    """The first and the last thumbnail of a painted strip against ffmpeg's
    frames (the last shows the frame of its own time, or with end frames
    only the clip's last); the picture between the two."""
    picture, top, start_x, tp, th, tw = painted(name)
    thumb_time = max(int(tw * tp + 0.5), 1)
    slots = [(0, 0), (length - thumb_time, 2 * FPS - 1 if ends_only else int((length - thumb_time) / 1e7 * FPS))]
    judge_slots(name, picture, top, start_x, tp, th, tw, slots)
    first_end = start_x + tw
    last_x = start_x + int((length - thumb_time) / tp + 0.5)
    return picture[top + 3:top + 3 + th, first_end + 1:last_x - 1]


between = judge("strip", False)
check(not np.all(between == 255), "the strip shows thumbnails between its ends")
between = judge("ends", True)
check(between.size > 0 and np.all(between == 255), "end frames only: nothing between the two thumbnails")

# The cursor's slot: the strip is spread (fewer slots than frames), slot k
# at round(k (len - thumb time) / (n - 1)) stands until slot k + 1's time.
picture, top, start_x, tp, th, tw = painted("cursor")
thumb_time = max(int(tw * tp + 0.5), 1)
n = int((length - 2 * tp) / ((tw + 2) * tp))
check(2 <= n <= 2 * FPS // 2, "the cursor's strip is spread: %d slots" % n)
times = [int(k * (length - thumb_time) / (n - 1) + 0.5) for k in range(n)] + [length]
cursor = 14 * 10 ** 6
k = max(i for i in range(n) if times[i] <= cursor)
own = int(times[k] / 1e7 * FPS + 1e-5)
check(own != 35, "the slot's own frame (%d) is not the cursor's" % own)
judge_slots("cursor", picture, top, start_x, tp, th, tw, [(times[k], 35)])
# Its neighbours show their own frames.
judge_slots("cursor", picture, top, start_x, tp, th, tw,
            [(times[i], int(times[i] / 1e7 * FPS + 1e-5)) for i in (k - 1, k + 1) if 0 <= i < n])
finish()
