"""The video ruler lane of talun.exe's Tracks window, with real input,
judged by ffprobe and the project library's reading of the saved files.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the tone on an
audio track and nothing on the video ruler.  talun.exe opens the project
with clip.avi beside it on the command line, its lane shown (setting
10093).  Its Windows half pictures the Tracks window (the lane's
thumbnails and the tone's waveform; the tone's edges give the time scale),
then works the lane as this script says, saving with Ctrl+S after each
step (the cursor stands at 0):

- the file opened onto the ruler makes one ruler event (state 0x400) of
  clip.avi as long as ffprobe says the file is, its thumbnails drawn in
  the lane up to its end;
- a drag of its right edge to 2 s leaves it 2 s long (within a pixel);
- a drag of that edge on to 6 s stops at the media's end: 4 s again;
- a drag of its body by 1 s with Shift held (no snapping) moves it to 1 s
  (within a pixel and a half: the start lands on a frame);
- a drag of its body back to 3 pixels right of 0 snaps its start to the
  cursor at 0 exactly (without snapping it would land on frame 1 or 2);
- Ctrl+Z takes that move back as one undo action: at 1 s again;
- "&Lock" from the lane's right-button menu locks it (state 0x8);
- a drag of the locked event's right edge changes nothing;
- "&Lock" again unlocks it, "&Delete" takes it off the ruler and Ctrl+Z
  brings it back where it was;
- a drag of the lane's bottom edge 30 pixels down makes the lane 30 pixels
  taller: its thumbnails reach 30 pixels lower, from the same top;
- "&Hide Video Ruler" takes the lane out of the picture (the tone's band
  alone is left, where it was less the lane's height);
- Ctrl+Shift+Z does the delete again: the ruler is empty, the lane still
  hidden;
- File > Open of clip.avi (Ctrl+O, its name typed into the Open dialog)
  puts it on the ruler at the cursor, which shows the lane again and lays
  the window out: the lane's thumbnails as they were with the taller lane,
  and the tone's band moved down by the lane's height to where it was
  then.
"""
import os
import subprocess

import talun_interop as t
from talun_program import (await_picture, end_half, forget_ruler_settings, picture, ruler_events, ruler_project,
                           saturated_bands, start_half, write_script)

SECOND = 10_000_000


def main():
    out = t.scratch_dir("videoruler")
    clip, project, env = ruler_project(out)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip],
                           stdout=subprocess.PIPE, check=True).stdout
    media = float(probe) * SECOND
    proc = start_half("DISABLED_ProgramRuler.WorksTheRulerEvent", out, env)
    scale = None
    try:
        scale = drive(out, proc, media)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        forget_ruler_settings()
    if scale is None:
        t.finish()
        return
    pixel = SECOND / scale
    saved = {}
    for n in range(1, len(STEPS) + 1):
        path = os.path.join(out, "step%d.tal" % n)
        saved[n] = ruler_events(out, path) if os.path.exists(path) else []
        print("after step %d (%s):" % (n, STEPS[n - 1]), saved[n])
        expected = 0 if STEPS[n - 1] in ("delete", "redo the delete") else 1
        t.check(len(saved[n]) == expected, "%d ruler event(s) after step %d (%d)" % (expected, n, len(saved[n])))

    def event(n):
        return saved[n][0] if len(saved[n]) == 1 else None

    e = event(1)
    if e:
        t.check(e["state"] & 0x400, "it is marked as a ruler event (0x%x)" % e["state"])
        t.check(e["name"].lower() == "clip.avi", "it plays clip.avi (%s)" % e["name"])
        t.check(e["start"] == 0, "it starts at 0 (%d)" % e["start"])
        t.check(abs(e["length"] - 2 * SECOND) <= 2 * pixel, "the drag left it 2 s long (%d)" % e["length"])
    e = event(2)
    if e:
        t.check(abs(e["length"] - media) <= SECOND / 25, "the trim stopped at the media's end (%d)" % e["length"])
        t.check(e["offset"] == 0, "the take still starts at the file's start (%d)" % e["offset"])
    e = event(3)
    if e:
        t.check(abs(e["start"] - SECOND) <= 1.5 * pixel, "the Shift drag moved it to 1 s (%d)" % e["start"])
        t.check(abs(e["length"] - media) <= SECOND / 25, "a move keeps its length (%d)" % e["length"])
    e = event(4)
    if e:
        t.check(e["start"] == 0, "the drag to 3 pixels past 0 snapped its start to the cursor (%d)" % e["start"])
    e, moved = event(5), event(3)
    if e and moved:
        t.check(e["start"] == moved["start"], "Ctrl+Z took the move back (%d, %d)" % (e["start"], moved["start"]))
        t.check(not e["state"] & 0x8, "not locked yet (0x%x)" % e["state"])
    e = event(6)
    if e:
        t.check(e["state"] & 0x8, "the lane's menu locked it (0x%x)" % e["state"])
    e, locked = event(7), event(6)
    if e and locked:
        t.check((e["start"], e["length"]) == (locked["start"], locked["length"]),
                "a locked event is not trimmed (%s, %s)" % ((e["start"], e["length"]),
                                                            (locked["start"], locked["length"])))
    e = event(8)
    if e:
        t.check(not e["state"] & 0x8, "the menu unlocked it (0x%x)" % e["state"])
    e, back = event(10), event(8)
    if e and back:
        t.check((e["start"], e["length"], e["offset"]) == (back["start"], back["length"], back["offset"]),
                "Ctrl+Z brought the deleted event back as it was (%s)" % e)
    pics = {name: picture(os.path.join(out, "step%d.pic" % step_of(name)))
            for name in ("a taller lane", "hide the lane", "File > Open of the clip")}
    bands = {name: saturated_bands(pic) if pic is not None else None for name, pic in pics.items()}
    print("bands:", bands)
    taller, hidden, shown = (bands[name] for name in ("a taller lane", "hide the lane", "File > Open of the clip"))
    if taller is not None and LANE is not None:
        t.check(len(taller) == 2 and taller[0][2] == LANE[0] and abs(taller[0][3] - (LANE[1] + 30)) <= 2,
                "the lane's thumbnails reach 30 pixels lower (%s, were %d..%d)" % (taller, LANE[0], LANE[1]))
    if hidden is not None:
        t.check(len(hidden) == 1, "only the tone's band is left (%d bands)" % len(hidden))
        if len(hidden) == 1 and TONE_TOP is not None:
            t.check(hidden[0][2] < TONE_TOP, "the tone moved up by the lane's height (%d, %d)"
                    % (hidden[0][2], TONE_TOP))
    if shown is not None:
        t.check(len(shown) == 2, "the lane's thumbnails show again above the tone (%d bands)" % len(shown))
        if len(shown) == 2 and taller is not None and len(taller) == 2:
            t.check(shown[0][2:] == taller[0][2:], "the lane has its rows of before (%s, %s)" % (shown[0], taller[0]))
            t.check(abs(shown[0][0] - TONE_LEFT) <= 2, "its thumbnails start at 0 (x = %d, %d)"
                    % (shown[0][0], TONE_LEFT))
        pictured = all(pic is not None for pic in pics.values())
        if len(shown) == 2 and hidden is not None and len(hidden) == 1 and pictured:
            # What the hidden lane left (the bars and the tracks) shows again
            # that many rows lower: the lane's height, the taller lane's.
            lane, mismatch = shift_down(pics["hide the lane"], pics["File > Open of the clip"], 150)
            was, _ = shift_down(pics["hide the lane"], pics["a taller lane"], 30)
            print("the window's rows below the lane moved down by %d (%.4f of them differ); the taller lane %d"
                  % (lane, mismatch, was))
            t.check(mismatch < 0.01 and lane == was and shown[0][3] < lane,
                    "the window below the lane moved down by the lane's height (%d, %d)" % (lane, was))
            t.check(shown[1][2] - hidden[0][2] == lane, "the tone's band moved down by it (%d, %d)"
                    % (shown[1][2], hidden[0][2]))
    opened = event(step_of("File > Open of the clip"))
    if opened:
        t.check(opened["name"].lower() == "clip.avi" and opened["state"] & 0x400,
                "the opened clip is the ruler's event (%s)" % opened)
        t.check(opened["start"] == 0, "at the cursor, 0 (%d)" % opened["start"])
        t.check(abs(opened["length"] - media) <= SECOND / 25, "as long as the clip (%d)" % opened["length"])
    t.finish()


STEPS = ["trim to 2 s", "trim on to 6 s", "Shift move by 1 s", "snapped move to 0", "Ctrl+Z", "lock",
         "trim the locked event", "unlock", "delete", "Ctrl+Z after the delete", "a taller lane",
         "hide the lane", "redo the delete", "File > Open of the clip"]
TONE_TOP = None
TONE_LEFT = None  # the tone's first column: time 0
LANE = None  # the thumbnails' top and bottom rows in the first picture


def step_of(name):
    return STEPS.index(name) + 1


def shift_down(before, after, rows):
    """How many rows lower the first rows of one picture show best in
    another, and the share of their pixels that differ there."""
    fits = [((before[:rows] != after[k:k + rows]).mean(), k) for k in range(after.shape[0] - rows)]
    mismatch, k = min(fits)
    return k, mismatch


def drive(out, proc, media):
    """The steps from the first picture; the time scale in pixels a second."""
    opened = await_picture(os.path.join(out, "ruler-open.pic"), proc)
    found = saturated_bands(opened) if opened is not None else []
    print("bands:", found)
    scale = None
    t.check(len(found) == 2, "the lane's thumbnails and the tone show (%d bands)" % len(found))
    if len(found) != 2:
        write_script(out, "step1.txt", ["done"])
        return None
    global TONE_TOP, TONE_LEFT, LANE
    (r0, r1, rtop, rbottom), (a0, a1, TONE_TOP, _) = found
    TONE_LEFT = a0
    LANE = (rtop, rbottom)
    scale = (a1 - a0) / 8.0
    x = lambda sec: int(round(a0 + scale * sec))
    end = media / SECOND
    print("time scale %.2f px/s; the ruler's thumbnails end at x = %d (media end at %d)"
          % (scale, r1, x(end)))
    t.check(abs(r0 - a0) <= 2, "the ruler event starts at 0 (x = %d, %d)" % (r0, a0))
    t.check(abs(r1 - x(end)) <= 3, "and its thumbnails reach the media's end (x = %d)" % r1)
    y = (rtop + rbottom) // 2
    lines = ["drag %d %d %d %d" % (r1 - 1, y, x(2.0), y),
             "drag %d %d %d %d" % (x(2.0) - 1, y, x(6.0), y),
             "shiftdrag %d %d %d %d" % (x(2.0), y, x(3.0), y),
             "drag %d %d %d %d" % (x(3.0), y, x(2.0) + 3, y),
             "undo",
             "menu %d %d L" % (x(3.0), y),
             "drag %d %d %d %d" % (x(1.0 + end) - 1, y, x(2.5), y),
             "menu %d %d L" % (x(3.0), y),
             "menu %d %d D" % (x(3.0), y),
             "undo",
             "drag %d %d %d %d" % (x(0.5), rbottom + 2, x(0.5), rbottom + 32),
             "menu %d %d H" % (x(3.0), y),
             "redo",
             "open"]
    for n, line in enumerate(lines, 1):
        write_script(out, "step%d.txt" % n, [line])
        if await_picture(os.path.join(out, "step%d.pic" % n), proc) is None:
            t.check(False, "step %d (%s) was made" % (n, STEPS[n - 1]))
            write_script(out, "step%d.txt" % (n + 1), ["done"])
            return scale
    write_script(out, "step%d.txt" % (len(lines) + 1), ["done"])
    return scale


if __name__ == "__main__":
    main()
