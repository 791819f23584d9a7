"""A user's editing session on talun.exe's Tracks window, with real input,
judged from the saved project and its render.

sox writes three mono sines of 6 s (440, 660 and 990 Hz); the test program
puts them on three audio tracks at 0 s, 0.5 s and 1 s and saves the
project.  talun.exe opens it; its Windows half works the Tracks window
through the system's input queue as this script tells it, every point taken
from the window's picture (the events' edges give the event pane's time
scale, so the header pane and the rulers around it count for nothing):

- the 440 Hz event is dragged 2 s to the right;
- a click on the 660 Hz event at 3 s puts the cursor there and S splits it;
- a click selects the 990 Hz event, Ctrl+X cuts it, a click on its row
  after its end and Ctrl+V pastes it there;
- Ctrl+Z twice takes back the paste and the cut, Ctrl+Shift+Z cuts again;
- Ctrl+A selects every event (the pictures show them selected), Ctrl+Shift+A
  none;
- Ctrl+S saves.

The saved file, read back by the project library, holds the 440 Hz event at
2 s, the 660 Hz event in two parts that meet at the split and play on from
where the first ends, and no 990 Hz event.  talun.exe renders the saved
project without a window: numpy finds 440 Hz only from 2 s on, 660 Hz from
0.5 s to 6.5 s on both sides of the split, and no 990 Hz."""
import os
import subprocess
import time
import wave

import numpy as np

import talun_interop as t
import talun_projwalk

RATE = 44100
FREQS = [440.0, 660.0, 990.0]
STARTS = [0.0, 0.5, 1.0]
SECONDS = 6.0
NT = 10000000  # 100 ns units of a second
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def picture(path):
    try:
        size = np.fromfile(path, dtype="<i4", count=2)
        pixels = np.fromfile(path, dtype="<u4", offset=8)
    except (OSError, ValueError):
        return None
    if len(size) < 2 or pixels.size != int(size[0]) * int(size[1]):
        return None
    return pixels.reshape(int(size[1]), int(size[0])) & 0xFFFFFF


def await_picture(path, proc, timeout=180):
    deadline = time.time() + timeout
    while time.time() < deadline:
        pic = picture(path) if os.path.exists(path) else None
        if pic is not None or proc.poll() is not None:
            return pic
        time.sleep(0.5)
    return None


def waveform_rows(pic, left=0):
    """Each event's waveform band, top to bottom: (first x, last x + 1,
    middle y), from the saturated colours the waveforms are drawn in, right
    of the column left (the header pane's colours stay out)."""
    r, g, b = (pic >> 16) & 255, (pic >> 8) & 255, pic & 255
    saturated = (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60
    saturated[:, :left] = False
    ys = np.flatnonzero(saturated.sum(axis=1) > 20)
    rows = []
    for run in (np.split(ys, np.flatnonzero(np.diff(ys) > 1) + 1) if len(ys) else []):
        y = int(run[len(run) // 2])
        xs = np.flatnonzero(saturated[y])
        rows.append((int(xs[0]), int(xs[-1]) + 1, y))
    return rows


def main():
    out = t.scratch_dir("timelineedit")
    home, _ = t.alsa_file_sink(out)
    build = os.environ["TALUN_BUILD_DIR"]
    app_tests = os.path.join(build, "bin", "talun_app_tests.exe")
    for i, f in enumerate(FREQS):
        t.tool("sox", "-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(out, "tone%d.wav" % (i + 1)),
               "synth", str(SECONDS), "sine", str(f), "vol", "0.25")
    t.run_windows("DISABLED_ExampleProject.WritesThreeTracks", out, exe=app_tests)
    project = os.path.join(out, "tracks.tal")
    env = dict(os.environ)
    env.update({"TALUN_OUT": t.win_path(out), "TALUN_PROJECT": t.win_path(project), "HOME": home})
    # The events are found from the window's left edge: the headers start collapsed.
    t.headers_collapsed()
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=DISABLED_ProgramEdits.GesturesOnTheTracksWindow",
                             "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        scale = plan(out, proc)
        try:
            text = proc.communicate(timeout=300)[0].decode("utf-8", "replace")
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
    if scale is not None:
        split_at = judge_saved(out, project, scale)
        judge_render(out, project, split_at)
    t.finish()


def plan(out, proc):
    """The gestures, from the first picture; the time scale (a, b) of x = a + b * t."""
    opened = await_picture(os.path.join(out, "edit-open.pic"), proc)
    lines, scale = [], None
    if opened is None:
        t.check(False, "the Tracks window was pictured")
    else:
        rows = waveform_rows(opened)
        print("waveform rows:", rows)
        t.check(len(rows) == 3, "three events show, one a row (%d)" % len(rows))
        if len(rows) == 3:
            times = sum([[s, s + SECONDS] for s in STARTS], [])
            xs = sum([[r[0], r[1]] for r in rows], [])
            b, a = np.polyfit(times, xs, 1)
            worst = np.abs(np.array(xs) - (a + b * np.array(times))).max()
            print("event pane time scale: x = %.2f + %.3f px/s (worst edge %.2f px)" % (a, b, worst))
            t.check(b > 5 and worst <= 1.5, "the events' edges lie on one time scale")
            x = lambda sec: int(round(a + b * sec))
            (_, _, y0), (_, _, y1), (_, c_end, y2) = rows
            lines = ["drag %d %d %d %d" % (x(3.0), y0, x(5.0), y0), "picture edit-dragged.pic",
                     "click %d %d" % (x(3.0), y1), "keys - S", "picture edit-split.pic",
                     "click %d %d" % (x(4.0), y2), "keys ctrl X", "picture edit-cut.pic",
                     "click %d %d" % (min(c_end + 40, opened.shape[1] - 5), y2), "keys ctrl V",
                     "picture edit-pasted.pic",
                     "keys ctrl Z", "keys ctrl Z", "picture edit-undone.pic", "keys ctrlshift Z",
                     "picture edit-final.pic", "keys ctrl A", "picture edit-all.pic", "keys ctrlshift A",
                     "picture edit-none.pic", "keys ctrl S unseen", "saved", "picture edit-saved.pic"]
            scale = (a, b)
    with open(os.path.join(out, "gestures.txt.tmp"), "w") as f:
        for line in lines:
            f.write(line + "\n")
        f.write("end\n")
    os.replace(os.path.join(out, "gestures.txt.tmp"), os.path.join(out, "gestures.txt"))
    if scale is not None:
        left = int(scale[0]) - 1  # time 0: the event pane's first column
        dragged = await_picture(os.path.join(out, "edit-dragged.pic"), proc)
        rows = waveform_rows(dragged, left) if dragged is not None else []
        t.check(len(rows) == 3 and abs(rows[0][0] - (scale[0] + 2.0 * scale[1])) <= 2,
                "the dragged event's picture starts 2 s later (%s)" % (rows[:1],))
        undone = await_picture(os.path.join(out, "edit-undone.pic"), proc)
        final = await_picture(os.path.join(out, "edit-final.pic"), proc)
        t.check(undone is not None and len(waveform_rows(undone, left)) == 3,
                "after two undos the cut event is back on its row")
        t.check(final is not None and len(waveform_rows(final, left)) == 2, "after the redo it is cut again")
        # Ctrl+A selects every event, Ctrl+Shift+A none: the events' bodies
        # are painted as selected, then as not.
        every = await_picture(os.path.join(out, "edit-all.pic"), proc)
        none = await_picture(os.path.join(out, "edit-none.pic"), proc)
        if every is not None and none is not None and every.shape == none.shape and len(rows) == 3:
            x = lambda sec: int(round(scale[0] + scale[1] * sec))
            for what, (t0, t1), y in (("the moved event", (2.5, 7.5), rows[0][2]),
                                      ("the split event", (1.0, 6.0), rows[1][2])):
                def mean(pic):
                    block = pic[y - 3:y + 4, x(t0):x(t1)]
                    return np.array([(block >> s) & 0xFF for s in (16, 8, 0)], dtype=float).mean(axis=(1, 2))
                moved = np.abs(mean(every) - mean(none)).max()
                print("%s: selected vs not, largest mean colour difference %.1f" % (what, moved))
                t.check(moved > 8, "Ctrl+A shows %s selected and Ctrl+Shift+A not" % what)
        else:
            t.check(False, "the Tracks window was pictured after Ctrl+A and Ctrl+Shift+A")
    return scale


def judge_saved(out, project, scale):
    """The saved events as the project library reads them; the split time."""
    t.run_windows("DISABLED_TimelineEditProject.ListsItsEvents", out,
                  exe=os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(project)})
    events = []
    with open(os.path.join(out, "events.txt")) as f:
        for line in f:
            track, start, length, take, name = line.split()
            events.append((int(track), int(start), int(length), int(take), name))
    print("saved events:", events)
    data = open(project, "rb").read()
    walked = talun_projwalk.events(data)
    print("events walked in the file's chunks:", walked)
    t.check([tuple(w) for w in walked] == [e[:4] for e in events],
            "the file's chunks hold the events the project library reads")
    pixel = NT / scale[1]  # 100 ns units of one pixel
    on = lambda k: [e for e in events if e[0] == k]
    a, b, c = on(0), on(1), on(2)
    t.check(len(a) == 1 and abs(a[0][1] - 2 * NT) <= 1.5 * pixel and a[0][2] == SECONDS * NT and a[0][3] == 0,
            "the 440 Hz event lies whole at 2 s (%s)" % a)
    split_at = None
    if len(b) == 2:
        left, right = b
        split_at = right[1] / NT
        t.check(left[1] == NT // 2 and left[1] + left[2] == right[1] and right[1] + right[2] == int(6.5 * NT),
                "the 660 Hz event is split into two parts that meet (%s)" % b)
        t.check(abs(right[1] - 3 * NT) <= 1.5 * pixel, "the split lies at 3 s, within a pixel (%s)" % split_at)
        t.check(left[3] == 0 and right[3] == right[1] - left[1], "the right part plays on from the split")
        t.check(left[4] == right[4] == "tone2.wav", "both parts play the 660 Hz file")
    else:
        t.check(False, "the 660 Hz event is in two parts (%s)" % b)
    t.check(len(c) == 0, "the cut 990 Hz event is gone after the redo (%s)" % c)
    return split_at


def judge_render(out, project, split_at):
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

    def levels(t0, t1):
        piece = x[int(t0 * rate):int(t1 * rate)]
        if len(piece) < rate // 4:
            return None
        spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
        freqs = np.fft.rfftfreq(len(piece), 1.0 / rate)
        floor = np.median(spectrum) + 1e-9
        return [spectrum[np.abs(freqs - f) < 6].max() / floor for f in FREQS]

    before, after = levels(0.7, 1.9), levels(2.2, 6.2)
    late = levels(6.7, 7.8)
    print("levels 0.7-1.9 s %s, 2.2-6.2 s %s, 6.7-7.8 s %s" % (before, after, late))
    t.check(before is not None and after is not None and late is not None, "the render is long enough")
    if before is None or after is None or late is None:
        return
    t.check(before[1] > 100 and before[0] < 1e-3 * before[1], "before 2 s: 660 Hz and no 440 Hz")
    t.check(after[0] > 100 and after[1] > 100, "from 2 s on: the moved 440 Hz event and the 660 Hz one")
    t.check(late[0] > 100 and late[1] < 1e-3 * late[0], "after 6.5 s: the moved event alone")
    t.check(max(before[2], after[2], late[2]) < 1e-3 * after[0], "no 990 Hz: the cut event is gone")
    if split_at is not None:
        near = [levels(split_at - 0.45, split_at - 0.05), levels(split_at + 0.05, split_at + 0.45)]
        print("levels just before and after the split:", near)
        t.check(all(v is not None and v[1] > 100 for v in near), "the 660 Hz tone plays on both sides of the split")


main()
