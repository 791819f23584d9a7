"""The Windows half of a talun.exe script run beside the script: started
with a filter, fed files while it runs, waited for at the end; and the
pictures it writes (width and height as 32-bit words, then 0x00RRGGBB
pixels, top row first)."""
import os
import subprocess
import time

import numpy as np

import talun_interop as t


def start_half(gtest_filter, out_dir, extra_env=None):
    """The test program under Wine with the filter, TALUN_OUT the folder."""
    env = dict(os.environ)
    env["TALUN_OUT"] = t.win_path(out_dir)
    env.update(extra_env or {})
    return subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=" + gtest_filter, "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)


def end_half(proc, timeout=300):
    """Waits for the half; a failed or unfinished one fails the script."""
    try:
        text = proc.communicate(timeout=timeout)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        text = proc.communicate()[0].decode("utf-8", "replace")
    if proc.returncode != 0 or "[  PASSED  ]" not in text:
        print(text)
        t.check(False, "the Windows half passed")


def picture(path):
    """A picture's pixels (rows of 0xRRGGBB), or None while it is incomplete."""
    try:
        size = np.fromfile(path, dtype="<i4", count=2)
        pixels = np.fromfile(path, dtype="<u4", offset=8)
    except (OSError, ValueError):
        return None
    if len(size) < 2 or pixels.size == 0 or pixels.size != int(size[0]) * int(size[1]):
        return None
    return pixels.reshape(int(size[1]), int(size[0])) & 0xFFFFFF


def await_file(path, proc, test=lambda p: True, timeout=180):
    """Whether the file came (and passes the test) before the half ended or
    the time ran out."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path) and test(path):
            return True
        if proc.poll() is not None:
            return os.path.exists(path) and test(path)
        time.sleep(0.3)
    return False


def await_picture(path, proc, timeout=180):
    return picture(path) if await_file(path, proc, lambda p: picture(p) is not None, timeout) else None


def header_edge(pic):
    """The first column right of the Tracks window's header pane, or 0 when
    no header shows: along the middle of the first number box (a run of a
    track swatch colour down column 6), the end of the pane's splitter (a
    run of its grey, 0x808080) right of the box."""
    swatches = t.track_swatches()
    column = pic[:, 6]
    y = 0
    while y < len(column) and int(column[y]) not in swatches:
        y += 1
    top = y
    while y < len(column) and int(column[y]) in swatches:
        y += 1
    if y - top < 6:
        return 0
    row = pic[(top + y) // 2]
    x = 6
    while x < len(row) and int(row[x]) in swatches:
        x += 1
    while x + 2 < len(row):
        if int(row[x]) == 0x808080 and int(row[x + 1]) == 0x808080 and int(row[x + 2]) == 0x808080:
            while x < len(row) and int(row[x]) == 0x808080:
                x += 1
            return x
        x += 1
    return 0


def saturated_bands(pic, left=None):
    """The horizontal bands of saturated colour right of column left (by
    default right of the track headers), top to bottom: (first x, last x +
    1, top y, bottom y) - waveforms and thumbnails, which the greys of the
    windows around them are not."""
    if left is None:
        left = header_edge(pic)
    r, g, b = (pic >> 16) & 255, (pic >> 8) & 255, pic & 255
    saturated = (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60
    saturated[:, :left] = False
    ys = np.flatnonzero(saturated.sum(axis=1) > 20)
    bands = []
    for run in (np.split(ys, np.flatnonzero(np.diff(ys) > 1) + 1) if len(ys) else []):
        cols = np.flatnonzero(saturated[run].any(axis=0))
        bands.append((int(cols[0]), int(cols[-1]) + 1, int(run[0]), int(run[-1])))
    return bands


def write_script(out_dir, name, lines):
    """Lines for the half, ended with "end", put in place at once."""
    tmp = os.path.join(out_dir, name + ".tmp")
    with open(tmp, "w") as f:
        for line in lines:
            f.write(line + "\n")
        f.write("end\n")
    os.replace(tmp, os.path.join(out_dir, name))


METRICS_KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def ruler_project(out_dir, size=(320, 240), builder="WritesAToneProject", name="ruler.tal", headers=False):
    """What a half started on a video ruler needs, made in the folder:
    clip.avi (ffmpeg's testsrc, 320 x 240 unless size says otherwise, at
    25 fps for 4 s, rawvideo), the project the app test program's builder
    (DISABLED_PreviewProgram.builder) saves as name - ruler.tal with an 8 s
    sox tone on an audio track unless told otherwise - and the Tracks
    window's video ruler lane set to show (setting 10093), its headers
    collapsed unless asked for (at their first-start width).  Gives the clip's
    path, the project's and the
    environment for the half."""
    home, _ = t.alsa_file_sink(out_dir)
    clip = os.path.join(out_dir, "clip.avi")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "testsrc=size=%dx%d:rate=25:duration=4" % size, "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip)
    t.tool("sox", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(out_dir, "tone.wav"), "synth", "8",
           "sine", "440", "vol", "0.25")
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_PreviewProgram." + builder, out_dir, exe=app_tests)
    project = os.path.join(out_dir, name)
    t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "add", METRICS_KEY, "/v", "10093", "/t", "REG_DWORD", "/d",
           "1", "/f")
    if headers:
        t.forget_header_width()
    else:
        # The lane's and the tone's bands are found from the window's left edge.
        t.headers_collapsed()
    return clip, project, {"TALUN_PROJECT": t.win_path(project), "TALUN_CLIP": t.win_path(clip), "HOME": home}


def select_ruler_event(out_dir, proc):
    """Where the half's click selects the ruler event: the middle of the
    lane's thumbnails in its ruler-open.pic (the first of the two bands of
    colour, the tone's waveform the second), written to select.txt."""
    opened = await_picture(os.path.join(out_dir, "ruler-open.pic"), proc)
    found = saturated_bands(opened) if opened is not None else []
    print("bands:", found)
    t.check(len(found) == 2, "the lane's thumbnails and the tone show (%d bands)" % len(found))
    click = "click 0 0"
    if len(found) == 2:
        r0, r1, rtop, rbottom = found[0]
        click = "click %d %d" % ((r0 + r1) // 2, (rtop + rbottom) // 2)
    write_script(out_dir, "select.txt", [click])


def run_ruler_half(gtest_filter, out_dir, env, drive):
    """Runs a half started on a video ruler with drive(out_dir, proc) beside
    it, waits for the half and takes the ruler's settings out again;
    drive's result."""
    proc = start_half(gtest_filter, out_dir, env)
    result = None
    try:
        result = drive(out_dir, proc)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        forget_ruler_settings()
    return result


def forget_ruler_settings():
    """The settings a ruler half's program leaves, taken out again."""
    wine = os.environ.get("TALUN_WINE", "wine")
    t.tool(wine, "reg", "delete", METRICS_KEY, "/v", "S10006", "/f", check=False)
    t.tool(wine, "reg", "delete", METRICS_KEY, "/v", "10093", "/f", check=False)
    t.forget_header_width()


def ruler_events(out_dir, project):
    """The video ruler events of a saved project as the project library
    reads it (DISABLED_PreviewProgramProject.ListsTheRuler): dictionaries
    of start, length, offset, state and the media file's name."""
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_PreviewProgramProject.ListsTheRuler", out_dir, exe=app_tests,
                  extra_env={"TALUN_PROJECT": t.win_path(project)})
    events = []
    for line in open(os.path.join(out_dir, "ruler.txt")):
        start, length, offset, state, name = line.split()
        events.append({"start": int(start), "length": int(length), "offset": int(offset), "state": int(state),
                       "name": name})
    return events


def forgetting_last_project(run):
    """Runs run() with the program's last project forgotten before and
    after (setting S10006), so that no later start opens a project of a
    scratch folder that is gone; then ends the script."""
    wine = os.environ.get("TALUN_WINE", "wine")
    forget = lambda: t.tool(wine, "reg", "delete", METRICS_KEY, "/v", "S10006", "/f", check=False)
    forget()
    try:
        run()
    finally:
        forget()
    t.finish()


def forget_start_settings():
    """The settings a half's program leaves that a later start would use
    (the last project, setting S10006, and the header width), taken out."""
    t.tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", METRICS_KEY, "/v", "S10006", "/f", check=False)
    t.forget_header_width()


# The pan/crop selection area's rulers, left and top, are this thick: no
# part of the frame shows under them.  The crop box is drawn in this blue.
CROP_RULER = 21
CROP_BOX_BLUE = 0x2C2CC8


class CropSteps:
    """The steps of a half that works the pan/crop window (cropdriver.h),
    one at a time, with the pictures of its selection area and strip each
    leaves."""

    def __init__(self, out, proc):
        self.out, self.proc, self.n = out, proc, 0

    def run(self, line):
        self.n += 1
        write_script(self.out, "step%d.txt" % self.n, [line])
        area = await_picture(os.path.join(self.out, "step%d.pic" % self.n), self.proc)
        strip = await_picture(os.path.join(self.out, "step%d-strip.pic" % self.n), self.proc)
        if area is None or strip is None:
            raise StepFailed("step %d (%s) was made" % (self.n, line))
        return area, strip

    def done(self):
        write_script(self.out, "step%d.txt" % (self.n + 1), ["done"])


class StepFailed(Exception):
    pass


def box_lines(pic, share=2):
    """The client columns and rows of the crop box's blue lines that show
    across the selection area, blue over more than 1/share of it (a side
    outside the area shows none; over the frame's picture the lines are
    drawn in two colours, half of their length blue)."""
    blue = pic == CROP_BOX_BLUE
    height, width = pic.shape
    return ([int(c) for c in np.flatnonzero(blue.sum(axis=0) > (height - CROP_RULER) // share)],
            [int(r) for r in np.flatnonzero(blue.sum(axis=1) > (width - CROP_RULER) // share)])


def frame_box(pic):
    """The client columns of the box's left and right sides and the rows of
    its top and bottom (the solid blue lines drawn across the area through
    its corners), when all four show clear of the rulers and the area's
    far edges; else None."""
    height, width = pic.shape
    cols, rows = box_lines(pic)
    if len(cols) != 2 or len(rows) != 2:
        return None
    box = int(cols[0]), int(cols[1]), int(rows[0]), int(rows[1])
    if box[0] < CROP_RULER + 5 or box[1] > width - 6 or box[2] < CROP_RULER + 5 or box[3] > height - 6:
        return None
    return box
