"""The FX chain window's plug-in tabs and page on talun.exe, worked with
real input (the Windows half of the journey scripts,
DISABLED_ProgramJourney.WorksTheMixAsTheScriptSays).

A project of two sox tones; track 1's FX button opens the plug-in chooser,
where "Track EQ" and then "Track Compressor" are added; the chain window
opens on the compressor, sized to its page, too narrow for both tabs: the
strip shows its scroll arrows.  Each step is pictured with the strip's
selection and the page shown (the EQ's or the compressor's controls):

- as opened: the compressor's tab selected, its page shown;
- after a click on the strip's left arrow: the arrows only scroll, so the
  compressor stays selected with its page; the EQ's tab is back in view
  and the selected tab, now cut at the visible end, still shows its text
  up to the arrows (it used to be drawn as a bare ragged stub, which left
  "Track EQ" looking like the selected tab beside the compressor's page);
- after a click on the EQ's tab: the EQ selected, its page shown."""
import os

import numpy as np

import talun_interop as t
import talun_headers as h
from talun_program import (await_file, await_picture, end_half, forget_start_settings, header_edge, start_half,
                           write_script)

HALF = "DISABLED_ProgramJourney.WorksTheMixAsTheScriptSays"


def info(out, name, proc):
    """The selection, the strip's rectangle, the page and the picture of a
    chaininfo step, or None."""
    if not await_file(os.path.join(out, name + ".txt"), proc):
        return None
    sel, left, top, right, bottom, page = open(os.path.join(out, name + ".txt")).read().split()
    pic = await_picture(os.path.join(out, name + ".pic"), proc)
    return int(sel), (int(left), int(top), int(right), int(bottom)), page, pic


def ink_columns(pic, strip, end):
    """The columns of the strip left of end where its text colour shows."""
    left, top, _, bottom = strip
    band = pic[top:bottom, left:end]
    return left + np.flatnonzero((band == 0x000000).any(axis=0))


def main():
    out = t.scratch_dir("fxtabs")
    home, _ = t.alsa_file_sink(out)
    for k in range(2):
        t.tool("sox", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (k + 1)),
               "synth", "2", "sine", str(440 + 220 * k), "vol", "0.1")
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_ExampleProject.WritesManyTracks", out, exe=app_tests, extra_env={"TALUN_TRACKS": "2"})
    project = os.path.join(out, "rows.tal")
    t.forget_header_width()
    proc = start_half(HALF, out, {"TALUN_PROJECT": t.win_path(project), "HOME": home})
    try:
        drive(out, proc)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        forget_start_settings()
    t.finish()


def drive(out, proc):
    pic = await_picture(os.path.join(out, "mix-open.pic"), proc)
    boxes = h.number_boxes(pic) if pic is not None else []
    buttons = h.header_buttons(pic, boxes[0], header_edge(pic)) if boxes else []
    fx = [b for b in buttons if len(buttons) > 2 and b[0] > buttons[1][2] + 20]
    if not t.check(len(fx) >= 1, "track 1's FX button is found (%s)" % buttons):
        write_script(out, "mix-0.txt", ["closesave"])
        return
    f = fx[0]
    write_script(out, "mix-0.txt", ["fx %d %d Track EQ,Track Compressor" % ((f[0] + f[2]) // 2, (f[1] + f[3]) // 2),
                                    "chaininfo fxtabs-opened"])
    opened = info(out, "fxtabs-opened", proc)
    if not t.check(opened is not None and opened[3] is not None, "the chain window is pictured"):
        return
    sel, strip, page, pic = opened
    print("opened: tab %d selected, page %s, strip %s" % (sel, page, strip))
    t.check(sel == 1 and page == "compressor", "the chain window opens on the compressor, tab and page")
    left, top, right, bottom = strip
    button = bottom - top - 4  # the two scroll buttons at the strip's right end
    arrows = right - 2 * button
    y = (top + bottom) // 2
    write_script(out, "mix-1.txt", ["chainclick %d %d" % (arrows + button // 2, y), "chaininfo fxtabs-left"])
    scrolled = info(out, "fxtabs-left", proc)
    if not t.check(scrolled is not None and scrolled[3] is not None, "the strip is pictured after the left arrow"):
        return
    sel, _, page, pic = scrolled
    ink = ink_columns(pic, strip, arrows)
    print("after the left arrow: tab %d selected, page %s; text in columns %d .. %d, the arrows from %d"
          % (sel, page, ink.min() if len(ink) else -1, ink.max() if len(ink) else -1, arrows))
    t.check(sel == 1 and page == "compressor", "the left arrow only scrolls: the compressor stays, tab and page")
    t.check(len(ink) and ink.max() >= arrows - 40,
            "the selected tab, cut at the visible end, shows its text up to the arrows")
    # A click on the EQ's tab text: the first text run in the strip.
    # (The check boxes' marks are narrower runs.)
    runs = np.split(ink, np.flatnonzero(np.diff(ink) > 6) + 1) if len(ink) else []
    runs = [r for r in runs if r[-1] - r[0] > 15]
    if not t.check(len(runs) >= 2, "the strip shows two tabs' texts (%d runs)" % len(runs)):
        write_script(out, "mix-2.txt", ["chainclose", "closesave"])
        return
    eq = runs[0]
    write_script(out, "mix-2.txt", ["chainclick %d %d" % ((eq[0] + eq[-1]) // 2, y), "chaininfo fxtabs-eq",
                                    "chainclose", "closesave"])
    chosen = info(out, "fxtabs-eq", proc)
    if t.check(chosen is not None, "the strip is pictured after the EQ's tab is clicked"):
        print("after the EQ's tab: tab %d selected, page %s" % (chosen[0], chosen[2]))
        t.check(chosen[0] == 0 and chosen[2] == "eq", "a click on the EQ's tab shows the EQ's page")


main()
