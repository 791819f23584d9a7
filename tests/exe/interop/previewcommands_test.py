"""The Video Preview's profile and output commands in talun.exe, judged by
ffmpeg and numpy.

The project is videopreview_test.py's (a 320 x 240 test AVI on the video
ruler).  Its Windows half sizes the pane to a 700 x 500 picture area, then
sends the pane its commands:

- profile 13 (1280 x 720): the frame no longer fits, so integral stretch
  halves it to a 640 x 360 output window, centred; the ruler's event does
  not ask to be placed, so the clip's picture fills the wider frame: the
  window shows ffmpeg's frame 0 of the clip stretched to 640 x 360, unlike
  the 4:3 picture pillarboxed in it;
- output "none" hides the output window and the pane shows "-- No Video --"
  in the middle of its area (dark text pixels there, none near the edges);
- the first output connects the window again.
"""
import os

import numpy as np

import talun_interop as t
from talun_program import await_file, await_picture, end_half, start_half

from videopreview_test import KEY, clip_frames, make_project, rgb


def main():
    out = t.scratch_dir("previewcommands")
    wine = os.environ.get("TALUN_WINE", "wine")
    home, _ = t.alsa_file_sink(out)
    clip, project = make_project(out)
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    proc = start_half("DISABLED_ProgramPreview.TakesItsCommands", out,
                      {"TALUN_PROJECT": t.win_path(project), "HOME": home})
    try:
        judge(out, proc, clip)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    t.finish()


def judge(out, proc, clip):
    P = lambda name: os.path.join(out, name)
    if not await_file(P("commands.txt"), proc, test=lambda p: "end" in open(p).read()):
        t.check(False, "the Windows half sent the commands")
        return
    facts = dict(line.strip().partition(" ")[::2] for line in open(P("commands.txt")))
    left, top, ow, oh = (int(v) for v in facts["wide"].split())
    print("1280 x 720 output window", (left, top, ow, oh))
    t.check((ow, oh) == (640, 360), "1280 x 720 by integral stretch is 640 x 360 (%d x %d)" % (ow, oh))
    t.check((left, top) == ((700 - 640) // 2, (500 - 360) // 2), "centred in the area (%d, %d)" % (left, top))

    wide = await_picture(P("wide.pic"), proc)
    if wide is None:
        t.check(False, "the 1280 x 720 output was pictured")
    else:
        shown = rgb(wide)
        t.check(shown.shape[:2] == (360, 640), "the picture is the output window's (%s)" % (shown.shape[:2],))
        if shown.shape[:2] == (360, 640):
            frame0 = clip_frames(clip, 640, 360)[0]
            err = float(np.abs(shown - frame0).mean())
            boxed = np.zeros_like(frame0)
            boxed[:, 80:560] = clip_frames(clip, 480, 360)[0]
            boxed_err = float(np.abs(shown - boxed).mean())
            print("frame 0 stretched: mean error %.2f; pillarboxed: %.2f" % (err, boxed_err))
            t.check(err < 8, "the window is ffmpeg's frame 0 stretched to 640 x 360 (mean error %.2f)" % err)
            t.check(boxed_err > 4 * max(err, 1), "and not the pillarboxed picture (%.2f)" % boxed_err)

    none = await_picture(P("none.pic"), proc)
    strip = int(facts["strip"])
    t.check(facts["hidden"] == "1", "output none hides the output window")
    if none is None:
        t.check(False, "the pane without output was pictured")
    else:
        area = rgb(none)[strip:]
        grey = area.mean(axis=2)
        h, w = grey.shape
        background = np.median(grey)
        dark = np.abs(grey - background) > 60
        centre = dark[h // 2 - 12:h // 2 + 12, w // 2 - 80:w // 2 + 80].sum()
        rest = dark.sum() - centre
        print("no video: %d text pixels in the middle, %d elsewhere" % (centre, rest))
        t.check(centre > 30, "\"-- No Video --\" is drawn in the middle (%d pixels)" % centre)
        t.check(rest == 0, "and nothing else in the area (%d pixels)" % rest)
    t.check(facts["again"] == "1", "the first output connects the window again")


if __name__ == "__main__":
    main()
