"""The pan/crop window and the Video Ruler's replace drop, judged by ffmpeg,
numpy and python's struct.

ffmpeg makes two testsrc AVIs (rawvideo bgr24, 25 fps): first.avi 640 x 480
for 4 s with its hue turning half a circle every 2 s (so frames far apart
differ everywhere), second.avi 320 x 240 for 3 s.  The Windows side puts
first.avi on the Video Ruler, opens the pan/crop window on its event and:

- clicks the keyframe strip at 2 s: the selection area must show the
  event's frame there.  Its picture inside the frame rectangle, compared
  with ffmpeg's frame of that number scaled to the rectangle, must agree
  for most pixels (the grid and the box are drawn over it) and agree
  better than ffmpeg's frame 0 does;
- turns snapping on, drags corner 2 to x = 619.9 and double-clicks the
  strip at 1 s, and saves the project: the saved pan/crop block, found by
  walking the file's chunks and read with struct, holds two keyframes, the
  first with corners 1 and 2 at x = 600 (the grid of 640 / 16), the second
  at 1 s within one strip pixel, a copy of the first;
- drops second.avi with "Replace Current Event" on the ruler's event: the
  ruler holds one event, of second.avi, at the first's start, as long as
  ffprobe says the file is, marked as a ruler event (0x400).
"""
import os
import struct
import subprocess

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool
from talun_media import pancrop_blocks

out = scratch_dir("videowindows")
P = lambda name: os.path.join(out, name)
W, H = 640, 480
SECOND = 10_000_000

tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
     "testsrc=size=%dx%d:rate=25:duration=4,hue=H=PI*t/2" % (W, H), "-c:v", "rawvideo", "-pix_fmt", "bgr24",
     P("first.avi"))
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-c:v",
     "rawvideo", "-pix_fmt", "bgr24", P("second.avi"))

run_windows("DISABLED_VideoWindowsInterop.CropStripAndRulerDrop", out)

facts = {}
for line in open(P("facts.txt")):
    name, _, rest = line.strip().partition(" ")
    facts[name] = rest
check("end" in facts, "the Windows side wrote all its facts: %r" % facts)

check(int(facts["ruler_state"]) & 0x400, "the ruler's event is marked as a ruler event")


# ---- the frame shown ----
def ffmpeg_frame(k, w, h):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("first.avi"), "-vf",
                          "select=eq(n\\,%d),scale=%d:%d:flags=neighbor" % (k, w, h), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(h, w, 3).astype(int)


size = np.fromfile(P("area.pic"), dtype="<i4", count=2)
pixels = np.fromfile(P("area.pic"), dtype="<u4", offset=8).reshape(int(size[1]), int(size[0]))
shown = np.stack([(pixels >> 16) & 255, (pixels >> 8) & 255, pixels & 255], axis=-1).astype(int)
k = int(facts["frame"])
rw, rh = (int(v) for v in facts["rect"].split())
check((rw, rh) == (int(size[0]), int(size[1])), "the picture is the frame rectangle (%d x %d)" % (rw, rh))
check(k == 50, "the strip's click at 2 s shows frame 50 (%d)" % k)


def agreement(frame):
    return float((np.abs(shown - frame).max(axis=-1) <= 40).mean())


right, wrong = agreement(ffmpeg_frame(k, rw, rh)), agreement(ffmpeg_frame(0, rw, rh))
print("pixels that agree with ffmpeg's frame %d: %.3f, with frame 0: %.3f" % (k, right, wrong))
check(right > 0.75, "the selection area shows ffmpeg's frame %d" % k)
check(right > wrong + 0.2, "and not the first frame")


# ---- the saved pan/crop block ----
data = open(P("cropped.tal"), "rb").read()
event_blocks = [d for flags, keys, d in pancrop_blocks(data) if flags & 0x10]
check(len(event_blocks) == 1, "one event-level pan/crop block is saved (%d)" % len(event_blocks))
if event_blocks:
    d = event_blocks[0]
    size, flags, zoom = struct.unpack_from("<IIf", d, 0)
    options, grid = struct.unpack_from("<If", d, 28)
    frame = struct.unpack_from("<16f", d, 40)
    count = struct.unpack_from("<i", d, 144)[0]
    check(size == 144 and len(d) >= 148 + 96 * count, "the block's header and %d keyframes" % count)
    check(options & 1 and abs(grid - 1 / 16) < 1e-7, "snapping on, a grid of 1/16")
    check(frame[8] == W and frame[9] == H, "the frame is %g x %g" % (frame[8], frame[9]))
    check(count == 2, "two keyframes: the edited first and the strip's")
    keys = [(struct.unpack_from("<16f", d, 148 + 96 * i), struct.unpack_from("<q", d, 148 + 96 * i + 88)[0])
            for i in range(count)]
    if count >= 1:
        corners, t0 = keys[0]
        print("dragged to x = %s; keyframe 0 corners:" % facts["dropped_x"],
              [(corners[4 * i], corners[4 * i + 1]) for i in range(4)])
        check(t0 == 0, "the first keyframe is at 0")
        check(abs(float(facts["dropped_x"]) - 619.9) < 0.13, "the drag ended at x = %s" % facts["dropped_x"])
        check(corners[8] == 600.0 and corners[4] == 600.0, "corners 2 and 1 snapped to x = 600")
        check(corners[9] == H and corners[0] == 0 and corners[1] == 0, "the other sides stayed on the frame")
    if count == 2:
        corners1, t1 = keys[1]
        step = 4 * SECOND / int(facts["strip_width"])
        check(abs(t1 - SECOND) <= step + 1, "the strip's keyframe is at 1 s (%d)" % t1)
        check(corners1 == keys[0][0], "a keyframe after the last is a copy of it")

# ---- the replace drop ----
probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                        P("second.avi")], stdout=subprocess.PIPE, check=True).stdout
length = float(probe) * SECOND
rest = facts["replaced"].split()
replaced = dict(zip(rest[1::2], rest[2::2]))
print("after the replace drop:", facts["replaced"], "ffprobe's length", length)
check(rest[0] == "1", "the ruler's event was replaced")
check(int(replaced["start"]) == 0, "the new event starts where the old one did")
check(abs(int(replaced["length"]) - length) <= SECOND / 25, "it is as long as second.avi")
check(int(replaced["state"]) & 0x400, "it is marked as a ruler event")
check(replaced.get("media", "").lower().endswith("second.avi"), "it plays second.avi")
finish()
