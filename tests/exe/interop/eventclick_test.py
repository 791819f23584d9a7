"""A click inside an event of talun.exe hits it, also on the line between
its two channels: there the gain line of an event at half gain runs, whose
handle took the click and did nothing with it.

The example project of examples/ (written by make-example.sh) has the
"Echo" event at half gain on its second track, stereo.  talun.exe opens a
copy at a first start; its Windows half zooms in (Ctrl+Up) and pictures the
Tracks window.  Here the event is found by its waveform colour (the track's
swatch) and a click goes to the middle of the gap between its two channels'
waveform bands; the picture after it shows the event drawn as selected
(most of its pixels change colour) with the cursor line at the click."""
import os
import shutil

import numpy as np

import talun_interop as t
from talun_program import await_picture, end_half, header_edge, start_half, write_script

ECHO = 0x800080  # the second track's swatch, the colour of its waveform


def main():
    out = t.scratch_dir("eventclick")
    home, _ = t.alsa_file_sink(out)
    examples = os.path.join(os.environ["TALUN_SOURCE_DIR"] if "TALUN_SOURCE_DIR" in os.environ else
                            os.path.join(os.path.dirname(__file__), "..", "..", ".."), "examples")
    for name in ("demo.tal", "demo-tone.wav"):
        shutil.copy(os.path.join(examples, name), os.path.join(out, name))
    project = os.path.join(out, "demo.tal")
    t.forget_header_width()
    proc = start_half("DISABLED_Program.AClickInsideAnEventSelectsIt", out,
                      {"TALUN_PROJECT": t.win_path(project), "HOME": home})
    try:
        before = await_picture(os.path.join(out, "click-0.pic"), proc)
        point = None
        box = None
        if before is not None:
            left = header_edge(before)
            echo = before == ECHO
            echo[:, :left + 2] = False
            ys = np.flatnonzero(echo.sum(axis=1) > 5)
            runs = np.split(ys, np.flatnonzero(np.diff(ys) > 1) + 1) if len(ys) else []
            print("the Echo waveform's bands:", [(int(r[0]), int(r[-1])) for r in runs])
            if t.check(len(runs) == 2, "the Echo event shows its two channels (%d bands)" % len(runs)):
                xs = np.flatnonzero(echo[runs[0]].any(axis=0))
                x = int((xs[0] + xs[-1]) // 2)
                y = int((runs[0][-1] + runs[1][0]) // 2)
                point = (x, y)
                box = (int(runs[0][0]), int(runs[1][-1]), int(xs[0]), int(xs[-1]))
        write_script(out, "click.txt", ["click %d %d" % point if point else "click 0 0"])
        after = await_picture(os.path.join(out, "click-1.pic"), proc)
        if box and after is not None:
            top, bottom, x0, x1 = box
            region = (slice(top, bottom + 1), slice(x0, x1 + 1))
            keep = np.ones((bottom + 1 - top, x1 + 1 - x0), dtype=bool)
            keep[:, max(0, point[0] - x0 - 2):point[0] - x0 + 3] = False  # the cursor line
            changed = (before[region] != after[region])[keep].mean()
            print("click at %s: %.0f %% of the event's pixels changed" % (point, 100 * changed))
            t.check(changed > 0.3, "the click on the line between the channels selects the event")
            column = after[top:bottom + 1, point[0]]
            t.check(np.count_nonzero(column == 0) > (bottom - top) // 2 or
                    not np.array_equal(before[top:bottom + 1, point[0]], column),
                    "the cursor line stands at the click")
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", t.METRICS_KEY, "/v", "S10006", "/f",
               check=False)
        t.forget_header_width()
    t.finish()


main()
