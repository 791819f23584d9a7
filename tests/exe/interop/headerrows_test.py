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
from talun_program import await_picture, end_half, start_half, write_script

RATE = 44100
COUNT = 12
FREQS = [400.0 + 100.0 * k for k in range(COUNT)]
SWATCHES = t.track_swatches()
KEY = t.METRICS_KEY
# The thumb's grip: a grey line beside a white one (the skin's fader thumb).
GRIP, WHITE = 0xA6A6A6, 0xFFFFFF


def number_boxes(pic):
    """(top, bottom, swatch index) of each run of swatch colour down
    column 6 of the header column, top to bottom."""
    column = pic[:, 6]
    found = []
    y = 0
    while y < len(column):
        c = int(column[y])
        if c in SWATCHES:
            top = y
            while y < len(column) and int(column[y]) == c:
                y += 1
            if y - top >= 6:
                found.append((top, y - 1, SWATCHES.index(c)))
        else:
            y += 1
    return found


def row_colours(pic, boxes, left):
    """For each header, the swatch index that colours most of the event
    area beside it (from the header's top to the next header's top), or
    None where no event colour shows there."""
    width = pic.shape[1]
    out = []
    for i, (top, _, _) in enumerate(boxes):
        bottom = boxes[i + 1][0] if i + 1 < len(boxes) else min(pic.shape[0], top + (top - boxes[i - 1][0] if i else 60))
        band = pic[top:bottom, left:width - 24]
        counts = [int(np.count_nonzero(band == c)) for c in SWATCHES]
        best = int(np.argmax(counts))
        out.append(best if counts[best] >= 20 else None)
    return out


def header_right(boxes, pic):
    """The first column right of the header column: where the first
    number box's swatch run along its top row ends, plus the rest of the
    column's width (the box is at most a third of it)."""
    top = boxes[0][0]
    x = 6
    while x < pic.shape[1] and int(pic[top, x]) in SWATCHES:
        x += 1
    return x


def judge_rows(name, pic, expect_first=None):
    boxes = number_boxes(pic)
    t.check(len(boxes) >= 3, "%s: the headers show (%d number boxes)" % (name, len(boxes)))
    if len(boxes) < 3:
        return boxes
    # The data area starts right of the pane: well past the number boxes.
    left = header_right(boxes, pic) + 180
    rows = row_colours(pic, boxes, left)
    headers = [k for _, _, k in boxes]
    print("%s: headers %s, rows beside them %s" % (name, headers, rows))
    pairs = [(h, r) for h, r in zip(headers, rows) if r is not None]
    t.check(len(pairs) >= 3, "%s: events show beside the headers" % name)
    t.check(all(h == r for h, r in pairs), "%s: each header names the row beside it" % name)
    t.check(headers == list(range(headers[0], headers[0] + len(headers))), "%s: the headers in track order" % name)
    if expect_first is not None:
        t.check(expect_first(headers[0]), "%s: the first header shown is track %d" % (name, headers[0]))
    return boxes


def fader_thumb(pic, box, next_top):
    """The middle of the fader thumb in a header (its grip's middle line),
    or None."""
    for y in range(box[1] + 8, next_top):
        row = pic[y, :200]
        grips = [x for x in range(len(row) - 1) if int(row[x]) == GRIP and int(row[x + 1]) == WHITE]
        for i in range(len(grips) - 2):
            if grips[i + 2] - grips[i] <= 8:
                return grips[i + 1], y
    return None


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
