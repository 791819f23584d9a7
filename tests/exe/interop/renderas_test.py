"""File > Render As in talun.exe, as a user renders a project.

sox writes three mono sines of 6 s (440, 660 and 990 Hz); the test program
puts them on three audio tracks at 0 s, 0.5 s and 1 s and saves the
project.  The Windows half opens it in talun.exe, chooses File > Render As
with the menu's keys, picks the WAV type in the dialog's type list and its mono template (not the
project's stereo) in the template list with the mouse and the arrow keys, types the file name and
saves; the status bar's progress comes and goes.  The program's batch
render of the same project with the same template (/TEMPLATE:) must give
the same file: sox reads the same format from both, numpy finds the same
samples, and the three tones where the tracks put them.

Then a long project (three 8 kHz sines of 15 minutes, resampled as they
play) is rendered from the menu into a file that is already there; Escape
stops the first render, the status bar's cancel button the second, each
within seconds and without a message; the file that was there is left as
it was and no partial file is left beside it."""
import os
import subprocess
import wave

import numpy as np

import talun_interop as t

RATE = 44100
FREQS = [440.0, 660.0, 990.0]
STARTS = [0.0, 0.5, 1.0]
SECONDS = 6.0
TEMPLATE = "Mono, 44,100 Hz, 16 bit PCM"
APP_TESTS = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")


def tones(out, rate, seconds):
    for i, f in enumerate(FREQS):
        t.tool("sox", "-n", "-r", str(rate), "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (i + 1)),
               "synth", str(seconds), "sine", str(f), "vol", "0.25")
    t.run_windows("DISABLED_ExampleProject.WritesThreeTracks", out, exe=APP_TESTS)
    return os.path.join(out, "tracks.tal")


def read(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, fmt[0])
    return fmt, data


def sox_info(path):
    text, _ = t.tool("sox", "--i", path)
    return {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in text.splitlines() if ":" in line)}


def level(x, rate, t0, t1, f):
    piece = x[int(t0 * rate):int(t1 * rate)].astype(np.float64)
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
    freqs = np.fft.rfftfreq(len(piece), 1.0 / rate)
    return spectrum[np.abs(freqs - f) < 6].max() / (np.median(spectrum) + 1e-9)


def render_from_menu():
    out = t.scratch_dir("renderas")
    home, _ = t.alsa_file_sink(out)
    project = tones(out, RATE, SECONDS)
    menu = os.path.join(out, "menu.wav")
    batch = os.path.join(out, "batch.wav")
    text = t.run_windows("DISABLED_ProgramRenderAs.RendersFromTheFileMenuWithATemplate", out,
                         extra_env={"TALUN_PROJECT": t.win_path(project), "TALUN_RENDER": t.win_path(menu),
                                    "TALUN_TEMPLATE": TEMPLATE, "HOME": home}, timeout=240)
    print("\n".join(line for line in text.splitlines() if line.startswith(("1003 ", "1136 ", "progress", "asked"))))
    if not t.check(os.path.exists(menu), "File > Render As writes menu.wav"):
        return
    code, text = t.run_program(["/NOWINDOW", "/OPEN:" + project, "/TEMPLATE:" + TEMPLATE, "/RENDERAS:" + batch,
                                "/EXIT"], cwd=out)
    if not t.check(code == 0 and os.path.exists(batch), "the batch render with the template (exit %d)" % code):
        print(text)
        return
    a, b = sox_info(menu), sox_info(batch)
    for field in ("Channels", "Sample Rate", "Precision", "Duration", "Sample Encoding"):
        t.check(a.get(field) == b.get(field), "sox: %s %s from the menu, %s in batch" % (field, a.get(field),
                                                                                      b.get(field)))
    t.check(a.get("Channels") == "1", "the template's one channel, not the project's two (%s)" % a.get("Channels"))
    (fa, da), (fb, db) = read(menu), read(batch)
    t.check(fa == fb == (1, 2, RATE), "16-bit mono at 44.1 kHz from both (%s, %s)" % (fa, fb))
    if not t.check(da.shape == db.shape, "as many frames (%s, %s)" % (da.shape, db.shape)):
        return
    diff = int(np.abs(da.astype(np.int32) - db.astype(np.int32)).max()) if da.size else 0
    t.check(da.size > RATE * 6 and diff == 0, "the same samples (largest difference %d)" % diff)
    x = da[:, 0]
    for f, start in zip(FREQS, STARTS):
        before = level(x, RATE, 0.0, 0.45, f) if start > 0 else None
        inside = level(x, RATE, start + 0.1, start + 5.5, f)
        t.check(inside > 100, "%d Hz plays from %.1f s (%.0f)" % (f, start, inside))
        if before is not None:
            t.check(before < inside * 1e-3, "%d Hz is silent before %.1f s (%.2f)" % (f, start, before))


def cancel_long_render():
    out = t.scratch_dir("rendercancel")
    home, _ = t.alsa_file_sink(out)
    project = tones(out, 8000, 900)
    target = os.path.join(out, "long.wav")
    kept = b"this file was here before the render"
    with open(target, "wb") as f:
        f.write(kept)
    before = set(os.listdir(out))
    t.run_windows("DISABLED_ProgramRenderAs.EscapeAndTheCancelButtonStopALongRender", out,
                  extra_env={"TALUN_PROJECT": t.win_path(project), "TALUN_RENDER": t.win_path(target),
                             "TALUN_KEPT": kept.decode(), "HOME": home}, timeout=240)
    t.check(open(target, "rb").read() == kept, "the file that was there is left as it was")
    t.run_windows("DISABLED_ProgramRenderAs.EscapeStopsTheCommandLinesRenderInTheWindow", out,
                  extra_env={"TALUN_PROJECT": t.win_path(project), "TALUN_RENDER": t.win_path(target),
                             "TALUN_KEPT": kept.decode(), "HOME": home}, timeout=240)
    t.check(open(target, "rb").read() == kept, "the command line's cancelled render leaves the file as well")
    left = sorted(set(os.listdir(out)) - before - {"tracks.tal.bak"})
    t.check(not [n for n in left if n.lower().endswith((".wav", ".tmp"))], "no partial render is left: %s" % left)


def main():
    render_from_menu()
    cancel_long_render()
    t.finish()


main()
