"""The large time display in the Tracks window's header corner follows the
cursor, judged from talun.exe's pictures (numpy), in a new project without
tracks and after File > Open of an MJPEG AVI with PCM sound, a codec this
Wine has no decoder for.

ffmpeg writes the clip (testsrc 320 x 240 at 25 fps, 3 s, MJPEG, a 440 Hz
stereo tone).  The Windows half clicks three times into the data area, at
two places and back at the first, pictures the window after each click;
then opens the clip (the "no compatible video codec" notice is answered)
and makes the same clicks.  The display is the band of black digits at the
top of the header column; judged for each part: each click changes it
(the cursor moved), the click back shows what the first click showed, and
the position box at the window's bottom right changes with it; the digits
take the same columns without tracks as with the clip (the same twelve
characters: none cut off in the short corner of a project without tracks);
after the clip the notice said that no compatible video codec was found."""
import os

import numpy as np

import talun_interop as t
from talun_program import await_picture, forgetting_last_project, start_half, end_half, write_script

HEADER = 205  # the header column, where the display sits, is wider than this


def digits(pic):
    """The display's band: the rows of black pixels at the top of the
    header column, down to the first row without one."""
    black = (pic[:120, :HEADER] == 0).any(axis=1)
    rows = np.flatnonzero(black)
    if not len(rows):
        return None
    end = rows[0]
    while end < len(black) and black[end]:
        end += 1
    return pic[rows[0]:end, :HEADER]


def position_box(pic):
    """The bottom right corner of the window, where the position box shows the cursor's time."""
    h, w = pic.shape
    return pic[h - 40:, w - 260:]


def judge(out, proc, part, before=None):
    pics = [await_picture(os.path.join(out, "%s-%d.pic" % (part, n)), proc) for n in (1, 2, 3)]
    if not t.check(all(p is not None for p in pics), "%s: the window is pictured after each click" % part):
        return
    shown = [digits(p) for p in pics]
    if not t.check(all(s is not None for s in shown), "%s: the time display shows digits" % part):
        return
    print("%s: display bands %s" % (part, [s.shape for s in shown]))
    same = lambda a, b: a.shape == b.shape and np.array_equal(a, b)
    boxes = [position_box(p) for p in pics]
    t.check(not same(boxes[0], boxes[1]) and same(boxes[0], boxes[2]), "%s: the clicks move the cursor (the "
            "position box changes and comes back)" % part)
    if before is not None:
        t.check(not same(digits(before), shown[0]), "%s: the first click changes the display" % part)
    t.check(not same(shown[0], shown[1]), "%s: the second click changes the display" % part)
    t.check(same(shown[0], shown[2]), "%s: back at the first place the display shows the first time again" % part)
    return extent(shown[0])


def extent(band):
    """The columns of the display's digits: from the first to the last black one."""
    cols = np.flatnonzero((band == 0).any(axis=0))
    return (int(cols[0]), int(cols[-1])) if len(cols) else None


def run():
    out = t.scratch_dir("timedisplayfollow")
    home, _ = t.alsa_file_sink(out)
    clip = os.path.join(out, "mjpeg.avi")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
           "-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", "-c:v", "mjpeg",
           "-c:a", "pcm_s16le", "-ac", "2", clip)
    proc = start_half("DISABLED_ProgramTimeDisplay.FollowsTheCursor", out, {"TALUN_CLIP": t.win_path(clip),
                                                                             "HOME": home})
    try:
        empty = await_picture(os.path.join(out, "empty-0.pic"), proc)
        if t.check(empty is not None, "the new project's window is pictured"):
            h, w = empty.shape
            y = h // 2
            write_script(out, "clicks.txt", ["%d %d" % (x, y) for x in (w * 2 // 5, w * 3 // 4, w * 2 // 5)])
            bare = judge(out, proc, "empty", empty)
            laid = judge(out, proc, "video")
            # The same twelve characters in the same font: the text fits the
            # corner in both, none of it cut off at the left.
            print("the digits' columns without tracks %s, with the clip %s" % (bare, laid))
            t.check(bare and laid and abs(bare[0] - laid[0]) <= 2 and abs(bare[1] - laid[1]) <= 2,
                    "the display's text is laid out alike without tracks and with them (%s, %s)" % (bare, laid))
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    boxes = os.path.join(out, "boxes.txt")
    told = open(boxes, encoding="latin-1").read() if os.path.exists(boxes) else ""
    print("messages:", told)
    t.check("No compatible video codec was found" in told, "the MJPEG clip's notice is shown")


forgetting_last_project(run)
