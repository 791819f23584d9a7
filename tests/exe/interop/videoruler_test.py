"""The video ruler lane of talun.exe's Tracks window, with real input,
judged by ffprobe and the project library's reading of the saved files.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the tone on an
audio track and nothing on the video ruler.  talun.exe opens the project
with clip.avi beside it on the command line, its lane shown (setting
10093).  Its Windows half pictures the Tracks window (the lane's
thumbnails and the tone's waveform; the tone's edges give the time scale),
then drags the ruler event's right edge as this script says and saves with
Ctrl+S, twice:

- the file opened onto the ruler makes one ruler event (state 0x400) of
  clip.avi as long as ffprobe says the file is, its thumbnails drawn in
  the lane up to its end;
- a drag of its right edge to 2 s leaves it 2 s long (within a pixel);
- a drag of that edge on to 6 s stops at the media's end: 4 s again.
"""
import os
import subprocess

import talun_interop as t
from talun_program import (await_picture, end_half, forget_ruler_settings, ruler_project, saturated_bands,
                           start_half, write_script)

SECOND = 10_000_000


def ruler_events(out, project):
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_PreviewProgramProject.ListsTheRuler", out, exe=app_tests,
                  extra_env={"TALUN_PROJECT": t.win_path(project)})
    events = []
    for line in open(os.path.join(out, "ruler.txt")):
        start, length, offset, state, name = line.split()
        events.append({"start": int(start), "length": int(length), "offset": int(offset), "state": int(state),
                       "name": name})
    return events


def main():
    out = t.scratch_dir("videoruler")
    clip, project, env = ruler_project(out)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip],
                           stdout=subprocess.PIPE, check=True).stdout
    media = float(probe) * SECOND
    proc = start_half("DISABLED_ProgramRuler.TrimsTheRulerEvent", out, env)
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
    first = ruler_events(out, os.path.join(out, "drag1.tal"))
    print("after the drag to 2 s:", first)
    t.check(len(first) == 1, "one ruler event (%d)" % len(first))
    if first:
        e = first[0]
        t.check(e["state"] & 0x400, "it is marked as a ruler event (0x%x)" % e["state"])
        t.check(e["name"].lower() == "clip.avi", "it plays clip.avi (%s)" % e["name"])
        t.check(e["start"] == 0, "it starts at 0 (%d)" % e["start"])
        t.check(abs(e["length"] - 2 * SECOND) <= 2 * pixel, "the drag left it 2 s long (%d)" % e["length"])
    second = ruler_events(out, os.path.join(out, "drag2.tal"))
    print("after the drag to 6 s:", second, "ffprobe's length", media)
    t.check(len(second) == 1, "one ruler event (%d)" % len(second))
    if second:
        e = second[0]
        t.check(abs(e["length"] - media) <= SECOND / 25, "the trim stopped at the media's end (%d)" % e["length"])
        t.check(e["offset"] == 0, "the take still starts at the file's start (%d)" % e["offset"])
    t.finish()


def drive(out, proc, media):
    """The two drags from the first picture; the time scale in pixels a second."""
    opened = await_picture(os.path.join(out, "ruler-open.pic"), proc)
    found = saturated_bands(opened) if opened is not None else []
    print("bands:", found)
    lines = ["drag 0 0 0 0", "drag 0 0 0 0"]
    scale = None
    t.check(len(found) == 2, "the lane's thumbnails and the tone show (%d bands)" % len(found))
    if len(found) == 2:
        (r0, r1, rtop, rbottom), (a0, a1, _, _) = found
        scale = (a1 - a0) / 8.0
        x = lambda sec: int(round(a0 + scale * sec))
        print("time scale %.2f px/s; the ruler's thumbnails end at x = %d (media end at %d)"
              % (scale, r1, x(media / SECOND)))
        t.check(abs(r0 - a0) <= 2, "the ruler event starts at 0 (x = %d, %d)" % (r0, a0))
        t.check(abs(r1 - x(media / SECOND)) <= 3, "and its thumbnails reach the media's end (x = %d)" % r1)
        y = (rtop + rbottom) // 2
        lines = ["drag %d %d %d %d" % (r1 - 1, y, x(2.0), y), "drag %d %d %d %d" % (x(2.0) - 1, y, x(6.0), y)]
    write_script(out, "drag1.txt", [lines[0]])
    if await_picture(os.path.join(out, "drag1.pic"), proc) is None:
        t.check(False, "the first drag was made")
    write_script(out, "drag2.txt", [lines[1]])
    if await_picture(os.path.join(out, "drag2.pic"), proc) is None:
        t.check(False, "the second drag was made")
    return scale


if __name__ == "__main__":
    main()
