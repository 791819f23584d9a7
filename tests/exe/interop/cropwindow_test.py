"""The pan/crop window of talun.exe, opened with "&Crop..." on the video
ruler's event and worked with real input, judged by numpy and python's
struct reading of the saved project.

ffmpeg writes clip.avi (testsrc 640 x 480 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the tone on an
audio track.  talun.exe opens the project with clip.avi beside it on the
command line, the ruler lane shown (setting 10093).  Its Windows half
clicks the ruler event where this script finds its thumbnails, sends
"&Crop..." and pictures the window, which must still be open 1.5 s later
with the focus inside it.  Then, with clicks and drags as this script
says, pictured after each:

- "Toggle Snap" turns snapping on; in "Zoom Mode" a drag released far to
  the right of the selection area (a rectangle wider than the area) zooms
  out, and a click on the corner box centres the frame, until the frame's
  four sides show (the box's solid blue lines, which give the picture's
  scale in pixels per frame unit); a click at the box's centre with Alt
  held zooms out by half, the window staying open through the Alt press,
  and a click there without Alt zooms back in; "Edit Mode" again;
- a drag of corner 2 (the frame's bottom-right corner) to x = 610 (more
  than a pixel from the grid's rounding points 620 and 600) snaps it to
  the grid step of 640 / 16 = 40: the picture shows it at 600;
- a double click on the keyframe strip at half its data area (the area
  left of the strip's pattern past the event's end) adds a keyframe there,
  which becomes the current one;
- a drag of its corner 2 to x = 630 snaps it to 640.

A click outside closes the window, Ctrl+S saves.  The saved event-level
pan/crop block has snapping on, a 640 x 480 frame, and two keyframes:
the first with corners 1 and 2 at x = 600 exactly, the second at the
double click's time (within one pixel of the strip) with them at 640; the
other sides on the frame in both.
"""
import os
import struct

import numpy as np

import talun_interop as t
from talun_media import pancrop_blocks
from talun_program import (CropSteps as Steps, StepFailed, await_picture, frame_box, ruler_project, run_ruler_half,
                           select_ruler_event)

W, H = 640, 480
LENGTH = 4 * 10_000_000  # the clip's length, the ruler event's
EDITBAR, MODEBAR = 1002, 1003
EDITMODE, ZOOMMODE, SNAP = 1220, 1222, 1225


def main():
    out = t.scratch_dir("cropwindow")
    _, _, env = ruler_project(out, (W, H))
    expected = run_ruler_half("DISABLED_ProgramCrop.OpensDragsAndSavesThePanCropWindow", out, env, drive)
    saved = os.path.join(out, "cropped.tal")
    if expected is None or not os.path.exists(saved):
        t.check(False, "the window was worked and the project saved")
        t.finish()
        return
    judge(open(saved, "rb").read(), expected)
    t.finish()


def judge(data, expected):
    blocks = [(flags, keys, d) for flags, keys, d in pancrop_blocks(data) if flags & 0x10]
    t.check(len(blocks) == 1, "one event-level pan/crop block is saved (%d)" % len(blocks))
    if not blocks:
        return
    _, keys, d = blocks[0]
    frame = struct.unpack_from("<16f", d, 40)
    options, grid = struct.unpack_from("<If", d, 28)
    t.check(frame[8] == W and frame[9] == H, "the block's frame is %g x %g" % (frame[8], frame[9]))
    t.check(options & 1, "snapping is on (options 0x%x)" % options)
    t.check(grid == 0.0625, "the grid is 1/16 of the frame (%g)" % grid)
    t.check(len(keys) == 2, "two keyframes (%d)" % len(keys))
    key_time, pixel_time = expected
    for n, (corners, time) in enumerate(keys[:2]):
        pts = [(corners[4 * i], corners[4 * i + 1]) for i in range(4)]
        right = 600 if n == 0 else 640
        print("keyframe %d at %d: corners %s" % (n, time, pts))
        t.check(corners[8] == right, "keyframe %d: the drag snapped corner 2 to x = %d (%g)" % (n, right, corners[8]))
        t.check(corners[4] == right, "keyframe %d: corner 1 moved with it (%g)" % (n, corners[4]))
        t.check(pts[0] == (0, 0) and corners[5] == 0 and corners[9] == H and pts[3] == (0, H),
                "keyframe %d: the other sides stayed on the frame (%s)" % (n, pts))
    if len(keys) == 2:
        t.check(keys[0][1] == 0, "the first keyframe stays at 0 (%d)" % keys[0][1])
        t.check(abs(keys[1][1] - key_time) <= pixel_time,
                "the double click added a keyframe at %d (%d, a pixel is %d)" % (key_time, keys[1][1], pixel_time))


def drive(out, proc):
    """The click on the ruler event and the window's steps; the time and
    the time of a pixel of the keyframe the double click should add."""
    select_ruler_event(out, proc)
    steps = Steps(out, proc)
    try:
        shown = await_picture(os.path.join(out, "crop-area.pic"), proc)
        strip = await_picture(os.path.join(out, "crop-strip.pic"), proc)
        if shown is None or strip is None:
            raise StepFailed("the pan/crop window stayed open to be pictured")
        return work(steps, shown, strip)
    except StepFailed as e:
        t.check(False, str(e))
        return None
    finally:
        steps.done()


def work(steps, area, strip):
    steps.run("button %d %d" % (EDITBAR, SNAP))
    steps.run("button %d %d" % (MODEBAR, ZOOMMODE))
    height, width = area.shape
    box = frame_box(area)
    for _ in range(3):
        if box:
            break
        steps.run("drag 30 %d %d %d" % (height // 2, 30 + 4000, height // 2 + 40))
        area, _ = steps.run("drag 10 10 10 10")
        box = frame_box(area)
    if not t.check(box is not None, "zoomed out, the frame's four sides show"):
        return None
    zoom_out_and_in(steps, box)
    area, _ = steps.run("button %d %d" % (MODEBAR, EDITMODE))
    box = frame_box(area)
    print("the frame's sides in the selection area (left, right, top, bottom):", box)
    if not t.check(box is not None, "zoomed out, the frame's four sides show"):
        return None
    left, right, top, bottom = box
    scale = (right - left) / W
    t.check(abs((bottom - top) - H * scale) <= 2, "the frame shows at its 4:3 (%s)" % (box,))

    def drag_corner_2(px, x_from, target, low, high):
        """A drag of corner 2, shown at client x px and standing at frame x
        x_from, towards frame x target, which must lie inside (low, high)
        by more than a pixel; the pictures after it."""
        dx = int(round((target - x_from) * scale))
        lands = x_from + dx / scale
        print("corner 2 dragged by %d pixels: to x = %.1f (a pixel is %.2f)" % (dx, lands, 1 / scale))
        t.check(low + 1 / scale < lands < high - 1 / scale, "the drag ends inside (%d, %d)" % (low, high))
        return steps.run("drag %d %d %d %d" % (px, bottom, px + dx, bottom))

    x_at = lambda x: left + x * scale  # the client x of a frame x
    area, _ = drag_corner_2(right, W, 610, 600, 620)
    moved = frame_box(area)
    print("after the first drag:", moved)
    if not t.check(moved is not None and abs(moved[1] - x_at(600)) <= 1 and moved[0] == left,
                   "the picture shows corner 2 at x = 600 (%s, expected x %.1f)" % (moved, x_at(600))):
        return None

    data = strip_data_width(strip)
    print("the strip's data area is %d pixels wide" % data)
    if not t.check(data > 100, "the strip shows the event's length left of its pattern (%d)" % data):
        return None
    x = data // 2
    steps.run("doubleclick %d %d" % (x, strip.shape[0] // 2))

    area, _ = drag_corner_2(moved[1], 600, 630, 620, 640)
    moved = frame_box(area)
    print("after the second drag:", moved)
    t.check(moved is not None and abs(moved[1] - x_at(640)) <= 1,
            "the picture shows the new keyframe's corner 2 at x = 640 (%s, expected x %.1f)" % (moved, x_at(640)))
    return x * LENGTH // data, LENGTH // data + 1


def zoom_out_and_in(steps, box):
    """In zoom mode, a click at the box's centre with Alt held halves the
    zoom and one without doubles it again; the box's width tells the zoom."""
    left, right, top, bottom = box
    cx, cy = (left + right) // 2, (top + bottom) // 2
    width = right - left
    area, _ = steps.run("altclick %d %d" % (cx, cy))
    narrower = frame_box(area)
    print("after a click with Alt at the centre:", narrower)
    t.check(narrower is not None and abs(2 * (narrower[1] - narrower[0]) - width) <= 2,
            "a click with Alt held zooms out by half (%s from %d wide)" % (narrower, width))
    if narrower is None:
        return
    cx, cy = (narrower[0] + narrower[1]) // 2, (narrower[2] + narrower[3]) // 2
    area, _ = steps.run("drag %d %d %d %d" % (cx, cy, cx, cy))
    back = frame_box(area)
    print("after a click:", back)
    t.check(back is not None and abs((back[1] - back[0]) - width) <= 2,
            "a click zooms back in (%s, %d wide before)" % (back, width))
    steps.run("drag 10 10 10 10")  # the frame centred again, as before


def strip_data_width(pic):
    """The width of the strip's data area: the columns left of the pattern
    (two greys) that fills it past the event's end."""
    grey = ((pic == 0x808080) | (pic == 0xC0C0C0)).mean(axis=0) > 0.8
    x = len(grey)
    while x > 0 and grey[x - 1]:
        x -= 1
    return x


if __name__ == "__main__":
    main()
