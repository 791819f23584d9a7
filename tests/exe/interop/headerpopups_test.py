"""The windows a track header's buttons open in talun.exe, worked with real
input and judged from the pictures of the Tracks window and the bytes of
the saved project.

The test program writes a project of two audio tracks, "Lead" with the test
plug-in in its chain and "Bass" without; talun.exe opens it and its Windows
half works the headers through the system's input queue:

- the header pane, open at its default width at a first start, is dragged
  wider; here the first track's FX button is
  found in the picture by its lit face (a track with plug-ins shows it
  blue) and its number box by its colour swatch;
- a click on the FX button opens the chain popup: it is titled "FX: Track 1"
  and stands below the button, from the button's right edge on;
- a right click on the number box and the keys choose the third colour of
  the track's colour menu; the number box shows that swatch, and Ctrl+S
  saves the project, whose track record for "Lead" then holds colour index
  2 (read here from the file's bytes) while "Bass" keeps its colour."""
import os
import struct
import subprocess
import time

import numpy as np

import talun_interop as t

# The number boxes' colour swatches of the header pane.
SWATCHES = t.track_swatches()
# The face of a lit FX button (a chain with plug-ins).
FX_LIT = 0x005AB4
# A button's face lies inside its two-pixel edge.
EDGE = 2
TRACK_RECORD = 28
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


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


def await_path(path, proc, timeout=180, read=picture):
    deadline = time.time() + timeout
    value = None
    while value is None and time.time() < deadline and proc.poll() is None:
        value = read(path) if os.path.exists(path) else None
        if value is None:
            time.sleep(0.5)
    if value is None and os.path.exists(path):
        value = read(path)
    return value


def text_file(path):
    with open(path) as f:
        return f.read()


def number_boxes(pic):
    """(top, bottom, colour) of each run of swatch colour down column 6."""
    column = pic[:, 6]
    ys = np.flatnonzero(np.isin(column, SWATCHES))
    if not len(ys):
        return []
    runs = np.split(ys, np.flatnonzero(np.diff(ys) > 1) + 1)
    return [(int(r[0]), int(r[-1]), int(column[r[0]])) for r in runs if len(r) >= 6]


def lit_fx_button(pic, column_right):
    """The bounding box (left, top, right, bottom, inclusive) of the lit FX
    face in the header column, or None."""
    ys, xs = np.nonzero(pic[:, :column_right] == FX_LIT)
    if len(xs) < 20:
        return None
    # The first track's button: the topmost run of rows.
    top = int(ys.min())
    rows = ys < top + 40
    return int(xs[rows].min()), top, int(xs[rows].max()), int(ys[rows].max())


def track_records(data, name):
    """The colour indexes of the track records named name in the bytes: a
    record of 28 bytes (size, state, height, media type, name bytes, colour
    index, ruler flag) and the name after it."""
    found = []
    # The name follows the record as UTF-16 with its terminator.
    text = (name + "\0").encode("utf-16-le")
    at = data.find(text)
    while at >= 0:
        start = at - TRACK_RECORD
        if start >= 0:
            cb, _state, _size, _kind, cb_name, _colour, ruler = struct.unpack_from("<7I", data, start)
            if cb == TRACK_RECORD and cb_name == len(text) and ruler in (0, 1):
                found.append(struct.unpack_from("<i", data, start + 20)[0])
        at = data.find(text, at + 1)
    return found


def main():
    out = t.scratch_dir("headerpopups")
    home, _ = t.alsa_file_sink(out)
    build = os.environ["TALUN_BUILD_DIR"]
    t.run_windows("DISABLED_HeaderPopupsProject.WritesTracksWithAChain", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"))
    project = os.path.join(out, "popups.tal")
    t.check(os.path.exists(project), "the test program wrote the project")
    if not os.path.exists(project):
        t.finish()
        return
    with open(project, "rb") as f:
        before = f.read()
    t.check(track_records(before, "Lead") == [0] and track_records(before, "Bass") == [1],
            "the written project holds Lead with colour 0 and Bass with colour 1 (%s, %s)"
            % (track_records(before, "Lead"), track_records(before, "Bass")))
    env = dict(os.environ)
    env.update({"TALUN_OUT": t.win_path(out), "TALUN_PROJECT": t.win_path(project), "HOME": home})
    t.forget_header_width()
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=DISABLED_Program.TrackHeaderChainPopupAndColour",
                             "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        judge_windows(out, proc)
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
        # The program would open this test's project at its next start.
        t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.forget_header_width()
    with open(project, "rb") as f:
        after = f.read()
    print("colour indexes saved: Lead %s, Bass %s" % (track_records(after, "Lead"), track_records(after, "Bass")))
    t.check(track_records(after, "Lead") == [2], "the saved project holds Lead with the third colour")
    t.check(track_records(after, "Bass") == [1], "Bass keeps its colour")
    t.finish()


def judge_windows(out, proc):
    opened = await_path(os.path.join(out, "popups-open.pic"), proc)
    t.check(opened is not None, "the Tracks window was pictured with the headers open")
    answer = None
    if opened is not None:
        boxes = number_boxes(opened)
        print("number boxes down the column:", [(a, b, "%06X" % c) for a, b, c in boxes])
        t.check(len(boxes) == 2 and boxes[0][2] == SWATCHES[0] and boxes[1][2] == SWATCHES[1],
                "two number boxes in the tracks' own colours")
        fx = lit_fx_button(opened, 260)
        print("lit FX face:", fx)
        t.check(fx is not None, "the first track's FX button shows lit")
        if fx is not None and boxes:
            t.check(boxes[0][0] - 10 <= fx[1] <= boxes[0][1] + 10, "the lit button is on the first track's line")
            answer = fx + (10, (boxes[0][0] + boxes[0][1]) // 2)
    with open(os.path.join(out, "fxbutton.txt.tmp"), "w") as f:
        if answer:
            f.write("%d %d %d %d %d %d\n" % answer)
        f.write("end\n")
    os.replace(os.path.join(out, "fxbutton.txt.tmp"), os.path.join(out, "fxbutton.txt"))
    if not answer:
        return
    shown = await_path(os.path.join(out, "popup.txt"), proc, read=text_file)
    t.check(shown is not None, "the Windows half saw the chain popup")
    if shown:
        lines = shown.splitlines()
        title = lines[0] if lines else ""
        rect = [int(v) for v in lines[1].split()] if len(lines) > 1 else [0, 0, 0, 0]
        button_right, button_bottom = answer[2] + 1 + EDGE, answer[3] + 1 + EDGE
        print("popup %r at %s; the button ends at %d, %d" % (title, rect, button_right, button_bottom))
        t.check(title == "FX: Track 1", "the popup is titled with the track")
        t.check(abs(rect[0] - button_right) <= 1 and abs(rect[1] - button_bottom) <= 1,
                "the popup stands below the button from its right edge on")
    coloured = await_path(os.path.join(out, "popups-colour.pic"), proc)
    t.check(coloured is not None, "the Tracks window was pictured after the colour was chosen")
    if coloured is not None:
        boxes = number_boxes(coloured)
        print("number boxes after the colour menu:", [(a, b, "%06X" % c) for a, b, c in boxes])
        t.check(len(boxes) == 2 and boxes[0][2] == SWATCHES[2] and boxes[1][2] == SWATCHES[1],
                "the first number box shows the third swatch, the second its own")


main()
