"""The track headers of talun.exe beside their rows, with more tracks than
the Tracks window shows, worked with real input and judged from its
pictures and the sound of the saved project.

sox writes twelve 5 s sines (400 Hz, 500 Hz, ... 1500 Hz); the app test
program puts tone k on track k (from 0), each 80 units high with colour
swatch k, its event at k quarter seconds.  talun.exe opens the project at
a first start (no header width stored) and its Windows half scrolls and
pictures the Tracks window.  In every picture each header stands beside
its own row: the number box's swatch (the track's colour) is the colour
of the event in the row beside it (the waveform is drawn in the track's
colour), read down the column of headers and across the rows:

- as opened, from track 0 on;
- after a click in the vertical scroll bar below its thumb (a page down);
- after two notches of the wheel over the rows;
- after a click on the lowest header's number box, which reveals its row;
- after a drag of the first whole header's "Vol" fader thumb (found here
  by its grip) 150 pixels to the left, and Ctrl+S: the render of the saved
  project (talun.exe without a window) lacks that track's tone, numpy
  finds the other eleven;
- after twelve notches down, at the end of the list;
- after Ctrl+Q a new header shows at once below the last one (the
  headers above it where Ctrl+Z leaves them), and Ctrl+Shift+Z brings it
  back."""
import os
import wave

import numpy as np

import talun_interop as t
from talun_headers import fader_thumb, judge_rows, number_boxes
from talun_program import await_picture, end_half, start_half, write_script

RATE = 44100
COUNT = 12
FREQS = [400.0 + 100.0 * k for k in range(COUNT)]
KEY = t.METRICS_KEY


def judge_render(out, project, silenced):
    wav = os.path.join(out, "rendered.wav")
    code, text = t.run_program(["/NOWINDOW", "/OPEN:" + project, "/RENDERAS:" + wav, "/EXIT"], cwd=out)
    t.check(code == 0 and os.path.exists(wav), "the saved project renders (exit %d)" % code)
    if code != 0 or not os.path.exists(wav):
        print(text)
        return
    with wave.open(wav, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    dtype = {2: "<i2", 4: "<i4"}.get(width, "<i2")
    x = np.frombuffer(frames, dtype=dtype).reshape(-1, channels)[:, 0].astype(np.float64)
    piece = x[int(3.0 * rate):int(5.0 * rate)]
    t.check(len(piece) > rate, "the render holds the tones' overlap (%d frames)" % len(piece))
    if len(piece) <= rate:
        return
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
    freqs = np.fft.rfftfreq(len(piece), 1.0 / rate)
    floor = np.median(spectrum) + 1e-9
    levels = [spectrum[np.abs(freqs - f) < 3].max() / floor for f in FREQS]
    print("tone levels over the floor:", ["%.0f" % v for v in levels])
    others = [v for k, v in enumerate(levels) if k != silenced]
    t.check(min(others) > 100, "the eleven other tracks play their tones")
    t.check(levels[silenced] < 1e-3 * min(others), "the dragged fader silenced track %d's tone (%.0f Hz)"
            % (silenced, FREQS[silenced]))


def main():
    out = t.scratch_dir("headerrows")
    home, _ = t.alsa_file_sink(out)
    for k, f in enumerate(FREQS):
        t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (k + 1)),
               "synth", "5", "sine", str(f), "vol", "0.05")
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_ExampleProject.WritesManyTracks", out, exe=app_tests)
    project = os.path.join(out, "rows.tal")
    t.forget_header_width()
    proc = start_half("DISABLED_Program.HeadersStandBesideTheirRows", out,
                      {"TALUN_PROJECT": t.win_path(project), "HOME": home})
    silenced = None
    try:
        pics = {}

        def shot(n):
            pics[n] = await_picture(os.path.join(out, "rows-%d.pic" % n), proc)
            t.check(pics[n] is not None, "picture %d came" % n)
            return pics[n]

        first = []
        for n in range(3):
            pic = shot(n)
            if pic is None:
                break
            boxes = judge_rows("rows-%d" % n, pic, (lambda k: k == 0) if n == 0 else
                               (lambda k, before=first[-1] if first else 0: k > before))
            first.append(boxes[0][2] if boxes else 0)
        pic = pics.get(2)
        boxes = number_boxes(pic) if pic is not None else []
        line = "click 0 0"
        if boxes:
            line = "click 10 %d" % ((boxes[-1][0] + boxes[-1][1]) // 2)
        write_script(out, "header.txt", [line])
        pic = shot(3)
        boxes = judge_rows("rows-3", pic) if pic is not None else []
        line = "drag 0 0"
        # The first header whose row lies wholly in the picture.
        whole = [i for i in range(len(boxes) - 1) if boxes[i][0] > 4]
        if whole:
            i = whole[0]
            thumb = fader_thumb(pic, boxes[i], boxes[i + 1][0])
            t.check(thumb is not None, "the fader thumb of track %d is found" % boxes[i][2])
            if thumb:
                silenced = boxes[i][2]
                line = "drag %d %d" % thumb
                print("dragging track %d's fader from %s" % (silenced, thumb))
        write_script(out, "fader.txt", [line])
        pic = shot(4)
        if pic is not None:
            judge_rows("rows-4", pic)
        pic = shot(5)
        end = judge_rows("rows-5", pic, lambda k: k > 0) if pic is not None else []
        added = shot(6)
        undone = shot(7)
        redone = shot(8)
        if end and added is not None and undone is not None and redone is not None:
            after, back, again = number_boxes(added), number_boxes(undone), number_boxes(redone)
            print("boxes at the end: %s; after Ctrl+Q %s; after undo %s; after redo %s" % (end, after, back, again))
            t.check(len(after) == len(back) + 1 and after[:-1] == back and after[-1][0] > back[-1][0],
                    "Ctrl+Q shows the new track's header at once, below the last one (Ctrl+Z takes it away)")
            t.check(again == after, "Ctrl+Shift+Z brings it back")
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.forget_header_width()
    if silenced is not None:
        judge_render(out, project, silenced)
    else:
        t.check(False, "a fader was dragged")
    t.finish()


main()
