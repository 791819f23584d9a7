"""The pan/crop window of talun.exe, opened with "&Crop..." on the video
ruler's event and worked with real input, judged by numpy and python's
struct reading of the saved project.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the tone on an
audio track.  talun.exe opens the project with clip.avi beside it on the
command line, the ruler lane shown (setting 10093).  Its Windows half
clicks the ruler event where this script finds its thumbnails, sends
"&Crop..." and pictures the window, which must still be open 1.5 s later
with the focus inside it; then drags the frame's top-right corner
(corner 1) a quarter of the frame's shown width to the left, clicks
outside to close the window and saves with Ctrl+S:

- the window's selection area shows the frame's top corners' handles;
- the saved event-level pan/crop block holds a keyframe whose corners 1
  and 2 moved left by the drag (within the grid's step), the other sides
  still on the frame.
"""
import os
import struct

import numpy as np

import talun_interop as t
from talun_media import pancrop_blocks
from talun_program import await_picture, ruler_project, run_ruler_half, select_ruler_event, write_script

W, H = 320, 240


def main():
    out = t.scratch_dir("cropwindow")
    _, _, env = ruler_project(out)
    expected = run_ruler_half("DISABLED_ProgramCrop.OpensDragsAndSavesThePanCropWindow", out, env, drive)
    saved = os.path.join(out, "cropped.tal")
    if expected is None or not os.path.exists(saved):
        t.check(False, "the window was worked and the project saved")
        t.finish()
        return
    blocks = [(flags, keys, d) for flags, keys, d in pancrop_blocks(open(saved, "rb").read()) if flags & 0x10]
    t.check(len(blocks) == 1, "one event-level pan/crop block is saved (%d)" % len(blocks))
    if blocks:
        _, keys, d = blocks[0]
        frame = struct.unpack_from("<16f", d, 40)
        grid = struct.unpack_from("<f", d, 32)[0]
        t.check(frame[8] == W and frame[9] == H, "the block's frame is %g x %g" % (frame[8], frame[9]))
        t.check(len(keys) >= 1, "it holds a keyframe (%d)" % len(keys))
        if keys:
            corners, _ = keys[0]
            pts = [(corners[4 * i], corners[4 * i + 1]) for i in range(4)]
            step = W * grid if grid > 0 else 0
            print("keyframe 0 corners:", pts, "expected corner 2 near x = %.1f (grid step %.1f)" % (expected, step))
            t.check(abs(corners[8] - expected) <= step + 3, "the drag moved corner 2 to x = %g" % corners[8])
            t.check(corners[8] < W - 20, "corner 2 left the frame's edge (%g)" % corners[8])
            t.check(corners[4] == corners[8], "corner 1 moved with it (%g)" % corners[4])
            t.check(corners[0] == 0 and corners[1] == 0 and corners[9] == H, "the other sides stayed on the frame")
    t.finish()


def drive(out, proc):
    """The click on the ruler event and the corner drag; the frame x the
    drag should give corner 2."""
    select_ruler_event(out, proc)
    shown = await_picture(os.path.join(out, "crop-area.pic"), proc)
    if shown is None:
        t.check(False, "the pan/crop window stayed open to be pictured")
        write_script(out, "drag.txt", ["drag 0 0 0 0"])
        return None
    left, right, y = corner_handles(shown)
    print("the frame's top corners' handles at x %d and %d, y %d" % (left, right, y))
    t.check(right - left > 40, "the selection area shows the frame's top corners")
    if right - left <= 40:
        write_script(out, "drag.txt", ["drag 0 0 0 0"])
        return None
    width = right - left
    dx = width // 4
    write_script(out, "drag.txt", ["drag %d %d %d %d" % (right, y, right - dx, y)])
    if await_picture(os.path.join(out, "crop-dragged.pic"), proc) is None:
        t.check(False, "the drag was made")
    return W - dx * W / width


def corner_handles(pic):
    """The centres of the leftmost and rightmost handle squares at the
    frame's top edge (x, x, y): the topmost 8 x 8 squares mostly black
    in the upper third (the grid's lines and the picture cross them; the
    rulers' thin figures make none; the handles stand above the frame's
    picture)."""
    dark = ((((pic >> 16) & 255) < 40) & (((pic >> 8) & 255) < 40) & ((pic & 255) < 40)).astype(np.int32)
    sums = np.pad(dark[:dark.shape[0] // 3], ((1, 0), (1, 0))).cumsum(axis=0).cumsum(axis=1)
    count = sums[8:, 8:] - sums[:-8, 8:] - sums[8:, :-8] + sums[:-8, :-8]
    full = count >= 36
    rows = np.flatnonzero(full.any(axis=1))
    if not len(rows):
        return 0, 0, 0
    xs = np.flatnonzero(full[rows[0]])
    groups = np.split(xs, np.flatnonzero(np.diff(xs) > 1) + 1)
    centre = lambda g: (int(g[0]) + int(g[-1])) // 2 + 4
    return centre(groups[0]), centre(groups[-1]), int(rows[0]) + 4

if __name__ == "__main__":
    main()
