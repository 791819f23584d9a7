"""A video track's header in talun.exe, found and clicked as a user finds
it, judged from the program's pictures and the windows its clicks open.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 4 s, rawvideo) and
sox an 8 s tone; the app test program saves a project with the tone on an
audio track and the clip on a video track below it.  talun.exe opens it
and pictures its Tracks window:

- the video track has a row: the header column shows two number boxes
  (coloured swatches down its left side), and right of the headers the
  clip's thumbnails show as a band of colour below the tone's waveform,
  beside the second box;
- clicks along the middle of the video header's number box, from the
  header column's right end leftwards, open (in this order) the track's
  compositing chain and its effect chain in the video effect-chain pane,
  and the pan/crop window: the composite, effects and motion buttons of a
  video header, right to left after solo, mute and arm (the headers stored
  300 pixels wide, room for all of them)."""
import os

import numpy as np

import talun_interop as t
from talun_program import await_picture, end_half, forget_ruler_settings, ruler_project, start_half, write_script

WINE = os.environ.get("TALUN_WINE", "wine")


def number_boxes(pic):
    """The runs of swatch colour down column 6 (the headers' number boxes):
    (top, bottom) each."""
    swatches = set(t.track_swatches())
    column = [int(v) in swatches for v in pic[:, 6]]
    runs, y = [], 0
    while y < len(column):
        if column[y]:
            top = y
            while y < len(column) and column[y]:
                y += 1
            if y - top >= 6:
                runs.append((top, y))
        y += 1
    return runs


def splitter_left(pic, y):
    """The first column of the header pane's splitter (a run of its grey
    0x808080) along the row y."""
    row = pic[y]
    for x in range(6, len(row) - 2):
        if int(row[x]) == int(row[x + 1]) == int(row[x + 2]) == 0x808080:
            return x
    return 0


def main():
    out = t.scratch_dir("videotrack")
    _, project, env = ruler_project(out, builder="WritesAVideoTrackProject", name="videotrack.tal",
                                 headers=True)
    # Headers wide enough for all of a video header's buttons (at the
    # first-start width the motion button finds no room left of them).
    t.tool(WINE, "reg", "add", t.METRICS_KEY, "/v", t.HEADER_WIDTH, "/t", "REG_DWORD", "/d", "300", "/f")
    kernel = t.win_path(os.path.join(os.path.dirname(os.environ["TALUN_TEST_EXE"]), "talunk.dll"))
    t.tool(WINE, "regsvr32", "/s", kernel)
    proc = start_half("DISABLED_ProgramVideoTrack.HeaderButtonsOpenTheirWindows", out, env)
    try:
        pic = await_picture(os.path.join(out, "videotrack-open.pic"), proc)
        boxes = number_boxes(pic) if pic is not None else []
        print("number boxes:", boxes)
        row = "row 0 0"
        if t.check(len(boxes) == 2, "two headers show, the audio track's and the video track's (%d)" % len(boxes)):
            top, bottom = boxes[1]
            y = (top + bottom) // 2
            right = splitter_left(pic, y)
            print("video header: y %d, column ends at %d" % (y, right))
            t.check(right > 100, "the header column ends right of the boxes (%d)" % right)
            row = "row %d %d" % (y, right)
            # The clip's thumbnails: saturated colour right of the headers
            # in the video track's row (the tone's waveform in the row above).
            r, g, b = (pic >> 16) & 255, (pic >> 8) & 255, pic & 255
            saturated = (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60
            above = int(saturated[boxes[0][0]:top - 4, right + 6:].sum())
            beside = int(saturated[top - 4:bottom + 80, right + 6:].sum())
            print("saturated pixels: tone's row %d, video row %d" % (above, beside))
            t.check(beside > 100 and above > 100, "the clip's thumbnails show in the video track's row, the tone "
                    "above it (%d, %d)" % (beside, above))
        write_script(out, "row.txt", [row])
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(WINE, "regsvr32", "/u", "/s", kernel, check=False)
        forget_ruler_settings()
        t.forget_header_width()
    path = os.path.join(out, "buttons.txt")
    found = []
    if os.path.exists(path):
        with open(path) as f:
            found = [line.split() for line in f if line.strip()]
    print("found:", found)
    kinds = [k for k, _ in found]
    t.check(kinds == ["pane", "pane", "motion"],
            "the composite, effects and motion buttons open their windows, right to left (%s)" % found)
    t.finish()


if __name__ == "__main__":
    main()
