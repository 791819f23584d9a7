"""The Tracks window of talun.exe, judged from its pictures and its sound.

Three mono tones are written here with python's wave module (440 Hz for
40 s, 660 Hz for 59.5 s, 990 Hz for 89 s); the test program puts them on
three audio tracks 80, 100 and 120 units high at 0 s, 0.5 s and 1 s and
saves the project.  talun.exe opens it (the ALSA file sink of a private home
is its sound card) and its Windows half pictures the Tracks window:

- numpy finds three event rectangles, one a row, top to bottom in track
  order; their edges lie where the project's times put them on one linear
  time scale (within a pixel), the rows' heights keep the tracks' heights,
  and each event holds a waveform (the tone's band across its middle);
- Space plays from the cursor at 0 and Space stops: the sink holds the mix,
  440 Hz alone in the first half second, then all three tones; the play
  cursor moves right between two pictures a second apart, by about a
  second of the time scale;
- clicks select: a click on the second event changes its picture and no
  other's; a click on the third selects it instead; a click on an empty
  part of the first row gives every event its first picture back.  (Clicks
  with Ctrl and Shift held are judged in the Tracks view's own window test,
  tests/app/trackswindow_test.cpp: the modifiers that SendInput holds do not
  reach the program's mouse messages under Wine.)"""
import os
import subprocess
import time
import wave

import numpy as np

import talun_interop as t

RATE = 44100
TONES = [(440.0, 40.0), (660.0, 59.5), (990.0, 89.0)]
STARTS = [0.0, 0.5, 1.0]
HEIGHTS = [80, 100, 120]
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def write_tones(out):
    for i, (freq, seconds) in enumerate(TONES):
        n = int(seconds * RATE)
        x = np.round(0.25 * np.sin(2 * np.pi * freq * np.arange(n) / RATE) * 32767).astype("<i2")
        with wave.open(os.path.join(out, "tone%d.wav" % (i + 1)), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(x.tobytes())


def read_picture(path):
    data = open(path, "rb").read()
    w, h = np.frombuffer(data[:8], dtype="<i4")
    if len(data) != 8 + 4 * w * h:
        return None
    return np.frombuffer(data[8:], dtype="<u4").reshape(h, w) & 0xFFFFFF


def wait_picture(path, proc, timeout=180):
    t0 = time.time()
    while time.time() - t0 < timeout:
        if os.path.exists(path):
            pic = read_picture(path)
            if pic is not None:
                return pic
        if proc.poll() is not None:
            break
        time.sleep(0.5)
    return None


def event_boxes(pic):
    """The events: (left, top, right, bottom) of each, its frame included.
    An event is found by its waveform, a band of a saturated colour across
    its middle (the lanes, the grid and the bodies are grey and white);
    its frame's dark lines above and below the band end it."""
    r, g, b = (pic >> 16) & 255, (pic >> 8) & 255, pic & 255
    dark = np.maximum(np.maximum(r, g), b) <= 0x50
    saturated = (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60
    rows = np.flatnonzero(saturated.sum(axis=1) > 20)
    bands = np.split(rows, np.flatnonzero(np.diff(rows) > 1) + 1) if len(rows) else []
    boxes = []
    for band in bands:
        mid = int(band[len(band) // 2])
        xs = np.flatnonzero(saturated[mid])
        x0, x1 = int(xs[0]), int(xs[-1]) + 1
        x = x0 + 12  # clear of the corner marks
        top = mid
        while top > 0 and not dark[top - 1, x]:
            top -= 1
        bottom = mid
        while bottom < pic.shape[0] - 1 and not dark[bottom + 1, x]:
            bottom += 1
        boxes.append((x0 - 1, top - 1, x1 + 1, bottom + 2))
    return sorted(boxes, key=lambda box: box[1])


def body_signature(pic, box, skip_columns):
    """The colours of an event's inside, without the columns near the given
    ones (a click's cursor, which snapping may put half a grid step away)."""
    left, top, right, bottom = box
    cols = [x for x in range(left + 2, right - 2) if all(abs(x - c) > 6 for c in skip_columns)]
    return pic[top + 2:bottom - 2][:, cols]


def tone_levels(frames, start, end):
    piece = frames[int(start * RATE):int(end * RATE)]
    spectrum = np.abs(np.fft.rfft(piece * np.hanning(len(piece))))
    freqs = np.fft.rfftfreq(len(piece), 1.0 / RATE)
    level = lambda f: spectrum[np.abs(freqs - f) < 5].max()
    floor = np.median(spectrum) + 1e-9
    return [level(f) / floor for f, _ in TONES]


def main():
    out = t.scratch_dir("tracks")
    home, sink = t.alsa_file_sink(out)
    build = os.environ["TALUN_BUILD_DIR"]
    write_tones(out)
    t.run_windows("DISABLED_ExampleProject.WritesThreeTracks", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"))
    env = dict(os.environ)
    env.update({"TALUN_OUT": t.win_path(out), "TALUN_PROJECT": t.win_path(os.path.join(out, "tracks.tal")),
                "HOME": home})
    # The events are found from the window's left edge: the headers start collapsed.
    t.headers_collapsed()
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=DISABLED_Program.TracksWindowShowsPlaysAndSelects",
                             "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        judge(out, sink, proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        # The program keeps the project it closed with as the one to reopen
        # at its next start: the next runs of the suites start empty.
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.forget_header_width()
    t.finish()


def judge(out, sink, proc):
    opened = wait_picture(os.path.join(out, "tracks-open.pic"), proc)
    if opened is None:
        text = proc.communicate(timeout=60)[0].decode("utf-8", "replace")
        print(text)
        t.fail("the Tracks window was not pictured")
    boxes = event_boxes(opened)
    print("event rectangles:", boxes)
    t.check(len(boxes) == 3, "three events show, one a row (%d found)" % len(boxes))
    clicks = []
    if len(boxes) == 3:
        # One time scale: x = a + b * t for every edge, within a pixel.
        times, xs = [], []
        for box, start, (_, seconds) in zip(boxes, STARTS, TONES):
            times += [start, start + seconds]
            xs += [box[0], box[2]]
        b, a = np.polyfit(times, xs, 1)
        worst = np.abs(np.array(xs) - (a + b * np.array(times))).max()
        print("time scale: x = %.2f + %.3f px/s, worst edge %.2f px off" % (a, b, worst))
        t.check(b > 0 and worst <= 1.0, "the edges lie on the project's times within a pixel (%.2f)" % worst)
        # The rows keep the tracks' heights, top to bottom.
        tops = [box[1] for box in boxes]
        heights = [box[3] - box[1] for box in boxes]
        scale = (tops[1] - tops[0]) / HEIGHTS[0]
        t.check(abs((tops[2] - tops[1]) - HEIGHTS[1] * scale) <= 1,
                "row pitches %s follow the heights %s" % ([tops[1] - tops[0], tops[2] - tops[1]], HEIGHTS))
        t.check(all(abs((heights[i + 1] - heights[i]) - (HEIGHTS[i + 1] - HEIGHTS[i]) * scale) <= 1 for i in (0, 1)),
                "the events' heights %s grow as the rows" % heights)
        # A waveform across the middle of each event.
        for i, box in enumerate(boxes):
            mid = opened[(box[1] + box[3]) // 2, box[0] + 3:box[2] - 3]
            wave_share = np.mean((mid != 0xFFFFFF) & (mid != 0))
            t.check(wave_share > 0.9, "event %d holds its waveform across its middle (%.2f)" % (i + 1, wave_share))
        # The play cursor moves by about a second of the scale.
        play1 = read_picture(os.path.join(out, "tracks-play-1.pic")) if wait_picture(
            os.path.join(out, "tracks-stopped.pic"), proc) is not None else None
        play2 = read_picture(os.path.join(out, "tracks-play-2.pic")) if play1 is not None else None
        t.check(play1 is not None and play2 is not None, "the playing window was pictured")
        if play1 is not None and play2 is not None:
            top, bottom = boxes[0][1], boxes[2][3]
            changed = np.flatnonzero((play1[top:bottom] != play2[top:bottom]).any(axis=0))
            print("columns that changed while playing:", changed.tolist()[:20])
            groups = np.split(changed, np.flatnonzero(np.diff(changed) > 1) + 1) if len(changed) else []
            t.check(len(groups) == 2 and all(len(g) <= 3 for g in groups),
                    "the play cursor left one column for another (%d groups)" % len(groups))
            if len(groups) == 2:
                # The file sink takes the sound faster than a sound card
                # would: the cursor follows what was played, not the clock.
                moved = groups[1].mean() - groups[0].mean()
                played_s = os.path.getsize(sink) / (4.0 * RATE) if os.path.exists(sink) else 0
                t.check(0 < moved <= (played_s + 0.5) * b,
                        "it moved %.1f px right, at most what played (%.1f s)" % (moved, played_s))
        # Clicks: the second event, the third, an empty part of row 1.
        middle = lambda box: ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        empty_x = int(a + b * (TONES[0][1] + 20))
        clicks = [middle(boxes[1]) + (0,), middle(boxes[2]) + (0,), (empty_x, middle(boxes[0])[1], 0)]
    with open(os.path.join(out, "clicks.txt.tmp"), "w") as f:
        for c in clicks:
            f.write("%d %d %d\n" % c)
        f.write("end\n")
    os.replace(os.path.join(out, "clicks.txt.tmp"), os.path.join(out, "clicks.txt"))

    try:
        text = proc.communicate(timeout=240)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        text = proc.communicate()[0].decode("utf-8", "replace")
    if proc.returncode != 0 or "[  PASSED  ]" not in text:
        print(text)
        t.check(False, "the Windows half passed")

    if len(clicks) == 3:
        xs_clicked = [c[0] for c in clicks]
        pics = [read_picture(os.path.join(out, "tracks-click-%d.pic" % n)) for n in (1, 2, 3)]
        t.check(all(p is not None for p in pics), "every click was pictured")
        if all(p is not None for p in pics):
            # A click also moves the edit cursor, a line across every row,
            # to the click's time snapped to the nearest grid line or edge:
            # its column is left out of the comparison with the clicks'.
            top, bottom = boxes[0][1], boxes[2][3]
            cursor = lambda p: np.flatnonzero((p[top:bottom] != opened[top:bottom]).mean(axis=0) > 0.9).tolist()
            skipped = [xs_clicked + cursor(p) for p in pics]
            print("columns left out:", skipped)
            same = lambda n, i: np.array_equal(body_signature(pics[n], boxes[i], skipped[n]),
                                               body_signature(opened, boxes[i], skipped[n]))
            t.check(not same(0, 1) and same(0, 0) and same(0, 2),
                    "a click selects the second event alone")
            t.check(same(1, 1) and not same(1, 2) and same(1, 0),
                    "a click on the third selects it instead")
            t.check(same(2, 0) and same(2, 1) and same(2, 2),
                    "a click on an empty part of a row selects no event")

    played = np.fromfile(sink, dtype="<i2").reshape(-1, 2).astype(np.float64) if os.path.exists(sink) else None
    t.check(played is not None and len(played) > 0, "the sink holds what played")
    if played is not None and len(played):
        sound = np.flatnonzero(np.abs(played).max(axis=1) > 0)
        first = sound[0] if len(sound) else 0
        mono = played[first:, 0]
        print("played %.2f s after %.3f s of silence" % (len(mono) / RATE, first / RATE))
        t.check(len(mono) >= int(1.6 * RATE), "at least 1.6 s played (%.2f s)" % (len(mono) / RATE))
        if len(mono) >= int(1.6 * RATE):
            early = tone_levels(mono, 0.05, 0.45)
            late = tone_levels(mono, 1.1, 1.5)
            print("tone levels over the floor: early %s, late %s" % (early, late))
            t.check(early[0] > 100 and early[1] < 1e-3 * early[0] and early[2] < 1e-3 * early[0],
                    "440 Hz alone before 0.5 s")
            t.check(min(late) > 100 and min(late) > 0.5 * max(late), "all three tones after 1 s, alike: the mix")


main()
