"""The track headers of talun.exe, worked with real input and judged from
the pictures of the Tracks window and the sound of the saved project.

sox writes three mono sines (440, 660 and 990 Hz); the test program puts
them on three audio tracks and saves the project.  talun.exe opens it and
its Windows half works the headers through the system's input queue:

- the header pane starts open at its default width (200 pixels and its
  6-pixel splitter: the first event's left edge, at time 0, stands 206
  pixels from the window's left), its column showing the coloured number
  boxes of the three tracks;
- a drag of its splitter 100 pixels to the right widens it: the event's
  edge moves right by 100 pixels, and the width is kept in the settings
  (value 1401 of the program's Metrics key, read here with Wine's reg);
- a click on the first track's number box (found here in the picture)
  focuses that track, Delete removes it and Ctrl+S saves the project;
- talun.exe renders the saved project without a window: numpy finds 660
  and 990 Hz in the mix and no 440 Hz, the deleted track's tone;
- talun.exe started again on the saved project shows the headers at the
  width they were left at."""
import os
import subprocess
import time
import wave

import numpy as np

import talun_interop as t

RATE = 44100
FREQS = [440.0, 660.0, 990.0]
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
# The number boxes' colour swatches of the header pane.
SWATCHES = t.track_swatches()


def picture(path):
    """A picture the Windows half wrote, or None while it is not whole."""
    try:
        size = np.fromfile(path, dtype="<i4", count=2)
        pixels = np.fromfile(path, dtype="<u4", offset=8)
    except (OSError, ValueError):
        return None
    if len(size) < 2 or pixels.size != int(size[0]) * int(size[1]):
        return None
    return pixels.reshape(int(size[1]), int(size[0])) & 0xFFFFFF


def await_file(path, proc, timeout=180):
    deadline = time.time() + timeout
    pic = None
    while pic is None and time.time() < deadline and proc.poll() is None:
        pic = picture(path) if os.path.exists(path) else None
        if pic is None:
            time.sleep(0.5)
    return pic if pic is not None else (picture(path) if os.path.exists(path) else None)


def first_event_left(pic):
    """The leftmost column of the waveform colours (the tracks' swatch
    colours) below the rulers (a run of them at least 14 pixels tall), the
    number boxes of the header pane left out (they show the same palette):
    each box from the pane's left to the end of the swatch colour along its
    top row, which its number does not reach."""
    swatch = np.isin(pic, SWATCHES)
    saturated = swatch.copy()
    for top, bottom in number_boxes(pic):
        x = 6
        while x < pic.shape[1] and swatch[top, x]:
            x += 1
        saturated[top:bottom + 2, :x + 1] = False
    # A waveform is a tall band of its colour; the pictures of the header
    # buttons (a record dot, an effects mark) are short ones, row by row.
    for x in np.flatnonzero(saturated.sum(axis=0) > 10):
        column = np.concatenate(([0], saturated[:, x].astype(np.int8), [0]))
        edges = np.flatnonzero(np.diff(column))
        if len(edges) and int(np.max(edges[1::2] - edges[0::2])) >= 14:
            return int(x)
    return -1


def number_boxes(pic):
    """The (top, bottom) of each run of swatch colour down column 6."""
    column = np.isin(pic[:, 6], SWATCHES)
    ys = np.flatnonzero(column)
    if not len(ys):
        return []
    runs = np.split(ys, np.flatnonzero(np.diff(ys) > 1) + 1)
    return [(int(run[0]), int(run[-1])) for run in runs if len(run) >= 6]


def main():
    out = t.scratch_dir("trackheaders")
    home, _ = t.alsa_file_sink(out)
    build = os.environ["TALUN_BUILD_DIR"]
    for i, f in enumerate(FREQS):
        t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (i + 1)),
               "synth", "6", "sine", str(f), "vol", "0.25")
    t.run_windows("DISABLED_ExampleProject.WritesThreeTracks", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"))
    project = os.path.join(out, "tracks.tal")
    env = dict(os.environ)
    env.update({"TALUN_OUT": t.win_path(out), "TALUN_PROJECT": t.win_path(project), "HOME": home})
    # A first start: no width is stored.
    t.forget_header_width()
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=DISABLED_Program.TrackHeadersOpenedClickedAndTyped",
                             "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        judge_pictures(out, proc)
        try:
            text = proc.communicate(timeout=240)[0].decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            proc.kill()
            text = proc.communicate()[0].decode("utf-8", "replace")
        if proc.returncode != 0 or "[  PASSED  ]" not in text:
            print(text)
            t.check(False, "the Windows half passed")
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.forget_header_width()
    judge_render(out, project)
    t.finish()


def judge_pictures(out, proc):
    first = await_file(os.path.join(out, "headers-first.pic"), proc)
    opened = await_file(os.path.join(out, "headers-open.pic"), proc)
    t.check(first is not None and opened is not None, "the Tracks window was pictured before and after the drag")
    answer = []
    if first is not None and opened is not None:
        before, after = first_event_left(first), first_event_left(opened)
        print("first event's left edge: %d at the start, %d after the drag" % (before, after))
        t.check(abs(before - 206) <= 2, "the headers start 200 pixels wide, beside their 6-pixel splitter")
        t.check(before >= 0 and abs((after - before) - 100) <= 2, "the data area starts 100 pixels further right")
        t.check(len(number_boxes(first)) == 3, "three number boxes show at the start (%d)" % len(number_boxes(first)))
        boxes = number_boxes(opened)
        print("number boxes down the column:", boxes)
        t.check(len(boxes) == 3, "three number boxes show in the widened column (%d)" % len(boxes))
        if boxes:
            answer = [10, (boxes[0][0] + boxes[0][1]) // 2]
    stored = t.reg_values(t.METRICS_KEY).get(t.HEADER_WIDTH)
    print("stored header width:", stored)
    t.check(stored is not None and int(stored[1], 0) == 300, "the settings keep the width of 300 pixels")
    with open(os.path.join(out, "numberbox.txt.tmp"), "w") as f:
        if answer:
            f.write("%d %d\n" % tuple(answer))
        f.write("end\n")
    os.replace(os.path.join(out, "numberbox.txt.tmp"), os.path.join(out, "numberbox.txt"))
    deleted = await_file(os.path.join(out, "headers-deleted.pic"), proc)
    if deleted is not None:
        t.check(len(number_boxes(deleted)) == 2, "two number boxes are left after Delete")
    again = await_file(os.path.join(out, "headers-again.pic"), proc)
    t.check(again is not None, "the program started again was pictured")
    if again is not None and opened is not None:
        # The second track (its event at 0.5 s) is the first one left.
        boxes, left = number_boxes(opened), number_boxes(again)
        before = first_event_left(opened[boxes[1][0]:boxes[2][0]]) if len(boxes) == 3 else -1
        after = first_event_left(again[left[0][0]:left[1][0]]) if len(left) == 2 else -1
        print("the 0.5 s event's left edge: %d before, %d at the next start" % (before, after))
        t.check(before > 0 and abs(after - before) <= 1,
                "the next start shows the headers at the width they were left at")


def judge_render(out, project):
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
    piece = x[int(1.5 * rate):int(4.5 * rate)]
    t.check(len(piece) > rate, "the render holds the tones' middle (%d frames)" % len(piece))
    if len(piece) <= rate:
        return
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
    freqs = np.fft.rfftfreq(len(piece), 1.0 / rate)
    level = lambda f: spectrum[np.abs(freqs - f) < 4].max()
    floor = np.median(spectrum) + 1e-9
    levels = [level(f) / floor for f in FREQS]
    print("tone levels over the floor:", ["%.1f" % v for v in levels])
    t.check(levels[1] > 100 and levels[2] > 100, "the two tracks left play their tones")
    t.check(levels[0] < 1e-3 * min(levels[1], levels[2]), "the deleted first track's 440 Hz is gone")


main()
