"""The playback rate under the track headers of talun.exe, shown where
the user looks: a click on the normal-rate slider's groove beside its
thumb (the lower slider of the strip under the headers) sets ordinary
playback to another rate, and the strip then shows it ("Normal Rate:"
and the rate, left of the slider) after the button is let go, where the
picture before the click had nothing.

sox writes a tone; the app test program saves it on three tracks;
talun.exe opens the project at a first start (no header width stored)."""
import os

import numpy as np

import talun_interop as t
from talun_program import await_picture, end_half, start_half, write_script

GROOVE = 0xA6A6A6


def normal_groove(pic, width=206):
    """Where a click falls on the normal-rate slider's groove left of its
    thumb (the lowest groove under the headers: a run of the groove's grey
    at least 25 pixels long in the bottom 40 rows of the column), or None."""
    h = pic.shape[0]
    for y in range(h - 1, h - 40, -1):
        row = [int(v) for v in pic[y, :width]]
        x = 0
        while x < width:
            if row[x] == GROOVE:
                start = x
                while x < width and row[x] == GROOVE:
                    x += 1
                if x - start >= 25:
                    return start + 8, y + 4
            x += 1
    return None


def main():
    out = t.scratch_dir("ratelabel")
    home, _ = t.alsa_file_sink(out)
    for i in range(3):
        t.tool("sox", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (i + 1)),
               "synth", "3", "sine", "440", "vol", "0.25")
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_ExampleProject.WritesThreeTracks", out, exe=app_tests)
    project = os.path.join(out, "tracks.tal")
    t.forget_header_width()
    proc = start_half("DISABLED_Program.NormalRateShowsUnderTheHeaders", out,
                      {"TALUN_PROJECT": t.win_path(project), "HOME": home})
    try:
        before = await_picture(os.path.join(out, "rate-0.pic"), proc)
        thumb = normal_groove(before) if before is not None else None
        t.check(thumb is not None, "the normal-rate slider shows under the headers")
        line = "click 0 0"
        if thumb:
            line = "click %d %d" % thumb
        write_script(out, "rate.txt", [line])
        after = await_picture(os.path.join(out, "rate-1.pic"), proc)
        if thumb and before is not None and after is not None:
            x, y = thumb
            # The label's place: left of the slider, on the slider's line.
            label = (slice(y - 7, y + 7), slice(2, max(3, x - 50)))
            colours = lambda pic: len(np.unique(pic[label]))
            print("colours where the label goes: %d before, %d after the click" % (colours(before), colours(after)))
            t.check(colours(before) <= 2, "no rate shows there at the normal rate 1")
            t.check(colours(after) > 2 and not np.array_equal(before[label], after[label]),
                    "the other rate shows after the click")
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", t.METRICS_KEY, "/v", "S10006", "/f",
               check=False)
        t.forget_header_width()
    t.finish()


main()
