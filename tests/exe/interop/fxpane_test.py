"""The video effect-chain pane of talun.exe, opened with "&Effects..." on the
video ruler's event and worked with real input, judged by python's struct
reading of the saved project.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the clip on
the video ruler for 4 s, two test inverts (amounts 0.25 and 0.75) in its
chain, and the tone on an audio track.  The kernel's class is registered
for the run (the program's video plug-in host is made through COM).
talun.exe opens the project, the ruler lane shown (setting 10093).  Its
Windows half clicks the ruler event where this script finds its
thumbnails, sends "&Effects..." and checks the pane's two tabs, keeps the
pane visible, clicks "Delete Effect" (one tab), types Ctrl+Z in the frame
(two tabs again), double-clicks the keyframe strip where this script says
- at 5/8 of the strip's data width - and saves with Ctrl+S:

- the saved ruler event holds both effects again, in their order (amounts
  0.25 and 0.75, by the invert's saved state);
- the first (the selected tab's) has a keyframe at the double-clicked time
  (the strip maps its width less 16 pixels onto the event's 4 s), the
  other only its first keyframe;
- the strip pictured after the double-click differs from the one before.
"""
import os
import struct

import numpy as np

import talun_interop as t
from talun_media import event_video_effects
from talun_program import await_picture, ruler_project, run_ruler_half, select_ruler_event, write_script

INVERT = "5F2C6A10-3B7E-4C21-9A61-7E1022C45101"
EVENT_LENGTH = 4 * 10_000_000
STRIP_MARGIN = 16
WINE = os.environ.get("TALUN_WINE", "wine")


def main():
    out = t.scratch_dir("fxpane")
    _, project, env = ruler_project(out, builder="WritesARulerEffectsProject", name="fxpane.tal")
    with open(project, "rb") as f:
        source = event_video_effects(f.read())
    t.check(len(source) == 2 and None not in source, "the project opened holds two effects on the ruler event")
    kernel = t.win_path(os.path.join(os.path.dirname(os.environ["TALUN_TEST_EXE"]), "talunk.dll"))
    t.tool(WINE, "regsvr32", "/s", kernel)
    try:
        expected = run_ruler_half("DISABLED_ProgramFxPane.ShowsDeletesUndoesAndKeysTheRulerEventsEffects", out, env,
                                  drive)
    finally:
        t.tool(WINE, "regsvr32", "/u", "/s", kernel, check=False)
    saved = os.path.join(out, "fxpane-saved.tal")
    if expected is None or not os.path.exists(saved):
        t.check(False, "the pane was worked and the project saved")
        t.finish()
        return
    with open(saved, "rb") as f:
        effects = event_video_effects(f.read())
    print("saved effects:", [(e[0], e[1].hex(), [(k[0], k[1]) for k in e[2]]) if e else None for e in effects])
    t.check(len(effects) == 2 and None not in effects, "two effects are saved (%d)" % len(effects))
    if len(effects) != 2 or None in effects:
        t.finish()
        return
    t.check(all(e[0] == INVERT for e in effects), "both are the test invert")
    amounts = [struct.unpack_from("<f", e[1], 0)[0] if len(e[1]) >= 4 else None for e in effects]
    t.check(amounts == [0.25, 0.75], "in their order, with their amounts (%s)" % amounts)
    time, pixel = expected
    first, second = effects[0][2], effects[1][2]
    t.check(len(first) == 2 and first[0][0] == 0, "the first effect has its first keyframe and one more (%d)" % len(first))
    if len(first) == 2:
        t.check(abs(first[1][0] - time) <= pixel,
                "the new keyframe lies at the double-click: %d, expected %d within %d" % (first[1][0], time, pixel))
    t.check(len(second) == 1 and second[0][0] == 0, "the second effect keeps its first keyframe only (%d)" % len(second))
    t.finish()


def drive(out, proc):
    """The click on the ruler event and the double-click on the strip; the
    time the double-click should give its keyframe and a pixel's time."""
    select_ruler_event(out, proc)
    strip = await_picture(os.path.join(out, "strip.pic"), proc)
    if strip is None:
        t.check(False, "the keyframe strip was pictured")
        write_script(out, "strip.txt", ["dblclick 0 0"])
        return None
    height, width = strip.shape
    data = width - STRIP_MARGIN
    t.check(data > 100, "the strip is wide enough to place a keyframe (%d)" % width)
    x = data * 5 // 8
    write_script(out, "strip.txt", ["dblclick %d %d" % (x, height // 2)])
    keyed = await_picture(os.path.join(out, "strip-keyed.pic"), proc)
    t.check(keyed is not None and keyed.shape == strip.shape and bool(np.any(keyed != strip)),
            "the strip shows the new keyframe")
    pixel = EVENT_LENGTH // max(data, 1) + 1
    return x * EVENT_LENGTH // max(data, 1), pixel


if __name__ == "__main__":
    main()
