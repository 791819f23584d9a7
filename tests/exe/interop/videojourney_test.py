"""A user's way with a video in talun.exe, judged by ffprobe, ffmpeg and
numpy.

ffmpeg writes clip.avi: testsrc 320 x 240 at 25 fps for 2 s in Microsoft
Video 1 (a codec this Wine decodes), with a 440 Hz stereo PCM tone.  The
Windows half (DISABLED_ProgramVideoJourney) starts the program on its new
project, shows the Video Preview, opens the clip with File > Open and
pictures the Tracks window and the preview and saves the project.  Judged:
- the saved project (read back by the project library) holds the clip's
  video as the ruler's event and its sound as an audio event, both at 0
  and as long as the clip;
- the ruler lane shows the clip's thumbnails: the first one's pixels are
  ffmpeg's frame 0 scaled to its size, within the scaling's tolerance
  (and closer to it than to the frame upside down);
- the preview, opened before the clip, shows the frame at the cursor (0)
  as ffmpeg decodes it, scaled to the output window (the best match among
  the clip's frames);
- played from the cursor with Space, the preview's output, pictured from
  the screen a fifth of a second of the sound card's sink in and a second
  of it later, shows frames of the clip (not black), the second about 25
  frames after the first;
- File > Render As in the window to AVI, and the saved project rendered
  by talun.exe in batch to AVI: each file one video
  stream of 50 frames, 320 x 240 at 25 fps, each close to ffmpeg's decode
  of the clip and nearest its own frame or a neighbour; and to WAV: 2 s of the 440 Hz
  tone (numpy's spectrum);
- then second.avi (another picture and a 660 Hz tone, 3 s), alone in a
  folder, listed in the Explorer by its typed pattern and dragged with the
  mouse onto the ruler event's thumbnails: saved, its video is the ruler's
  event in place of the clip's and its sound a new track at the top, both
  at 0 and 3 s long, with no message;
- the ruler event selected with a click and its pan/crop window opened
  ("&Crop..."): with "Toggle Snap" clicked, the frame's top right corner
  dragged to a point near (240, 60) lands there on the grid (the box's
  lines in the window's picture, and the saved event-level pan/crop block
  (0, 60)-(240, 240)); File > Render As to AVI then writes 75 frames of
  320 x 240 at 25 fps, each ffmpeg's decode of second.avi cut to the box
  and scaled to the whole picture (crop, scale), within the scaling's
  tolerance.
The RLE8 clip (whose coder ffmpeg here lacks) has a script of its own,
rle8render_test.py."""
import json
import ntpath
import os

import numpy as np

import talun_interop as t
from talun_media import decoded_frames, pancrop_blocks, read_listing, wav_tone
from talun_program import (CropSteps, StepFailed, await_picture, box_lines, end_half, forgetting_last_project,
                           ruler_events, saturated_bands, start_half, write_script)

W, H, FPS, FRAMES = 320, 240, 25, 50
SECOND = 10_000_000


def decode(path, size=None, crop=None):
    """The file's frames as ffmpeg decodes them, RGB, cut to crop when
    given, scaled to size (the clip's by default)."""
    return decoded_frames(path, size or (W, H), crop)


def rgb(pic):
    return np.stack([(pic >> 16) & 255, (pic >> 8) & 255, pic & 255], axis=-1).astype(np.int16)


def judge_pictures(out, proc, clip):
    tracks = await_picture(os.path.join(out, "tracks.pic"), proc)
    bands = saturated_bands(tracks) if tracks is not None else []
    print("bands:", bands)
    if t.check(len(bands) >= 2 and bands[0][3] < bands[-1][2], "the ruler lane shows thumbnails above the sound "
               "(%d bands)" % len(bands)):
        # The first thumbnail: from the first band's top down the rows that
        # hold colour there; placed where it best matches (the frame's
        # number is drawn over its lower left, so the upper half is judged).
        x0, _, top, _ = bands[0]
        r, g, b = (tracks >> 16) & 255, (tracks >> 8) & 255, tracks & 255
        coloured = (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b)) > 60
        bottom = top
        while bottom + 1 < tracks.shape[0] and coloured[bottom + 1, x0:x0 + 30].any():
            bottom += 1
        h = bottom - top + 1
        w = int(round(h * W / H))
        frame0 = decode(clip, (w, h))
        # Both are smoothed over 3 x 3 pixels: the two scalings differ most
        # in the fine lines of the test picture.
        smooth = lambda a: sum(a[i:a.shape[0] - 2 + i, j:a.shape[1] - 2 + j] for i in range(3)
                               for j in range(3)) / 9.0
        fits = []
        for dx in range(-4, 2):
            left = x0 + dx
            thumb = rgb(tracks[top:top + h // 2 + 1, left:left + w])
            if frame0 is not None and left >= 0 and thumb.shape == frame0[0][:h // 2 + 1].shape:
                fits.append((np.abs(smooth(thumb) - smooth(frame0[0][:h // 2 + 1])).mean(),
                             np.abs(smooth(thumb) - smooth(frame0[0][::-1][:h // 2 + 1])).mean(), left))
        if t.check(fits, "the first thumbnail is pictured (%d x %d at %d, %d)" % (w, h, x0, top)):
            near, flipped, left = min(fits)
            print("thumbnail %dx%d at %d: mean difference %.1f (upside down %.1f)" % (w, h, left, near, flipped))
            t.check(near < 55 and near < flipped, "the first thumbnail is frame 0 (%.1f, upside down %.1f)"
                    % (near, flipped))
    pic = await_picture(os.path.join(out, "preview.pic"), proc)
    if t.check(pic is not None and pic.shape[0] > 10, "the preview's output is pictured"):
        h, w = pic.shape
        frames = decode(clip, (w, h))
        if frames is not None:
            diffs = np.abs(frames - rgb(pic)[None]).mean(axis=(1, 2, 3))
            best = int(np.argmin(diffs))
            print("preview %dx%d: best frame %d (%.1f), frame 0 %.1f" % (w, h, best, diffs[best], diffs[0]))
            t.check(diffs[0] < 30 and best <= 1, "the preview shows frame 0 at the cursor (best %d, %.1f)"
                    % (best, diffs[0]))
    # Played from 0: a fifth of a second of sound in and a second of sound
    # later (the timeline's clock is the sound card's) the output shows
    # frames of the clip, the second about 25 frames further on.
    played = []
    for name in ("play1.pic", "play2.pic"):
        p = await_picture(os.path.join(out, name), proc)
        if p is None:
            break
        h, w = p.shape
        frames = decode(clip, (w, h))
        diffs = np.abs(frames - rgb(p)[None]).mean(axis=(1, 2, 3))
        best = int(np.argmin(diffs))
        played.append((best, float(diffs[best]), float(rgb(p).mean())))
    print("playing: (best frame, difference, mean level)", played)
    sizes = [float(v) for v in open(os.path.join(out, "play.txt")).read().split()] \
        if os.path.exists(os.path.join(out, "play.txt")) else []
    print("the sink's sizes at the pictures:", sizes)
    if t.check(len(played) == 2, "the playing preview is pictured twice"):
        (k1, e1, m1), (k2, e2, m2) = played
        t.check(m1 > 20 and m2 > 20, "the playing preview shows pictures, not black (mean levels %.1f, %.1f)"
                % (m1, m2))
        t.check(e1 < 30 and e2 < 30, "both are frames of the clip (differences %.1f, %.1f)" % (e1, e2))
        t.check(15 <= k2 - k1 <= 40, "the preview plays forward: frame %d, a second later frame %d" % (k1, k2))


EDITBAR, SNAP = 1002, 1225
CROP = (0, 60, 240, 240)  # the crop box (left, top, right, bottom): on the snapping grid, 1/16 of 320 x 240


def drive_drop_and_crop(out, proc):
    """The half's second part: where the second clip is dropped, where the
    ruler event is clicked, and the pan/crop window's steps."""
    before = await_picture(os.path.join(out, "before-drop.pic"), proc)
    if not t.check(before is not None, "the Tracks window is pictured before the drop"):
        return
    bands = saturated_bands(before)
    print("before the drop:", bands)
    if not t.check(bands, "the ruler lane shows thumbnails"):
        return
    # Onto the ruler event's thumbnails: the second clip's video takes the
    # ruler's place and its sound a new track at the top.
    x0, x1, top, bottom = bands[0]
    write_script(out, "drop.txt", ["drop %d %d" % ((x0 + x1) // 2, (top + bottom) // 2)])
    dropped = await_picture(os.path.join(out, "dropped.pic"), proc)
    if not t.check(dropped is not None, "the Tracks window is pictured after the drop"):
        return
    bands = saturated_bands(dropped)
    print("after the drop:", bands)
    box = os.path.join(out, "drop-box.txt")
    if os.path.exists(box):
        print("the drop's message:", open(box, encoding="latin-1").read())
    click = "click 0 0"
    if bands:
        x0, x1, top, bottom = bands[0]
        click = "click %d %d" % ((x0 + x1) // 2, (top + bottom) // 2)
    write_script(out, "select.txt", [click])
    steps = CropSteps(out, proc)
    try:
        area = await_picture(os.path.join(out, "crop-area.pic"), proc)
        if area is None:
            raise StepFailed("the pan/crop window was pictured")
        cols, rows = box_lines(area, 3)
        print("the frame's sides in the selection area (columns, rows):", cols, rows)
        # At the window's first size the frame's left, right and top sides
        # show (its bottom lies below the area): the top right corner is
        # dragged.
        if not t.check(len(cols) == 2 and rows, "the pan/crop window shows the frame's sides"):
            return
        (left, right), top = cols, rows[0]
        scale = (right - left) / W
        at = lambda x, y: (left + int(round(x * scale)), top + int(round(y * scale)))
        # Towards a point a quarter of a grid step past the corner wanted:
        # snapping puts the corner on it.
        to = at(CROP[2] + 5, CROP[1] + 4)
        steps.run("button %d %d" % (EDITBAR, SNAP))
        area, _ = steps.run("drag %d %d %d %d" % (right, top, to[0], to[1]))
        cols, rows = box_lines(area, 3)
        print("after the drag (columns, rows):", cols, rows)
        want = at(CROP[2], CROP[1])
        t.check(cols == [left, want[0]] and want[1] in rows,
                "the box's right side moved to x = %d and its top to y = %d (%s, %s; wanted at %s)"
                % (CROP[2], CROP[1], cols, rows, want))
    except StepFailed as e:
        t.check(False, str(e))
    finally:
        steps.done()


def judge_project(out, saved):
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(saved)})
    tracks, events = read_listing(os.path.join(out, "listing.txt"))
    t.check(tracks == 1 and len(events) == 1 and events[0][1] == 2 and events[0][2] == 0,
            "the clip's sound is an audio event at 0 (%s, %s)" % (tracks, events))
    if events:
        t.check(abs(events[0][3] - 2 * SECOND) <= SECOND // 100, "as long as the clip (%d)" % events[0][3])
    ruler = ruler_events(out, saved)
    t.check(len(ruler) == 1 and ruler[0]["name"].lower() == "clip.avi" and ruler[0]["start"] == 0,
            "the clip's video is the ruler's event at 0 (%s)" % ruler)
    if ruler:
        t.check(abs(ruler[0]["length"] - 2 * SECOND) <= SECOND // FPS, "as long as the clip (%d)" % ruler[0]["length"])


def judge_drop(out, dropped):
    """The project saved after the drop of second.avi on the ruler event:
    its video is the ruler's event at 0, 3 s long, and its sound a new
    audio event on top, at 0 and as long; clip.avi's sound below it stays."""
    if not t.check(os.path.exists(dropped), "the project is saved after the drop"):
        return
    t.check(not os.path.exists(os.path.join(out, "drop-box.txt")), "the drop shows no message")
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(dropped)})
    tracks, events = read_listing(os.path.join(out, "listing.txt"))
    placed = [(track, kind, start, length, ntpath.basename(name).lower())
              for track, kind, start, length, name in events]
    t.check(tracks == 2 and sorted(placed) == [(0, 2, 0, 3 * SECOND, "second.avi"), (1, 2, 0, 2 * SECOND, "clip.avi")],
            "second.avi's sound is on a new top track at 0, 3 s long, clip.avi's below (%s, %s)" % (tracks, placed))
    ruler = ruler_events(out, dropped)
    t.check(len(ruler) == 1 and ruler[0]["name"].lower() == "second.avi" and ruler[0]["start"] == 0
            and abs(ruler[0]["length"] - 3 * SECOND) <= SECOND // FPS,
            "second.avi's video is the ruler's event at 0, 3 s long (%s)" % ruler)


def judge_crop(out, saved, second):
    """The project saved after the crop holds the ruler event's pan/crop
    block with the box on the grid where the drag put it, and File > Render
    As wrote cropped.avi: 75 frames of 320 x 240 at 25 fps, each the crop of
    second.avi's frame scaled to the whole picture, as ffmpeg crops and
    scales it, within the scaling's tolerance."""
    blocks = [keys for flags, keys, _ in pancrop_blocks(open(saved, "rb").read()) if flags & 0x10]
    if t.check(len(blocks) == 1 and blocks[0], "the ruler event has its pan/crop block (%d)" % len(blocks)):
        corners = blocks[0][0][0]
        pts = [(corners[4 * i], corners[4 * i + 1]) for i in range(4)]
        left, top, right, bottom = CROP
        t.check(pts == [(left, top), (right, top), (right, bottom), (left, bottom)],
                "the crop box is (%d, %d)-(%d, %d): %s" % (left, top, right, bottom, pts))
    avi = os.path.join(out, "cropped.avi")
    if not t.check(os.path.exists(avi), "cropped.avi is written"):
        return
    probe_video(avi, 3 * FPS)
    want, got, whole = decode(second, crop=CROP), decode(avi), decode(second)
    if t.check(want is not None and got is not None and whole is not None and len(got) == len(want),
               "ffmpeg decodes both"):
        diff = np.abs(got - want).mean(axis=(1, 2, 3))
        uncropped = np.abs(got - whole).mean(axis=(1, 2, 3))
        print("cropped frames: mean differences up to %.1f (to the uncropped frames at least %.1f)"
              % (diff.max(), uncropped.min()))
        t.check(diff.max() < 12, "the frames are second.avi's crop (mean differences up to %.1f)" % diff.max())
        t.check(all(diff < uncropped / 2), "each is far nearer the crop than the whole frame")


def probe_video(avi, frames):
    """ffprobe's count: one video stream of the frames, 320 x 240 at 25 fps."""
    streams = json.loads(t.tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json",
                                avi)[0])["streams"]
    video = [s for s in streams if s["codec_type"] == "video"]
    if t.check(len(video) == 1, "one video stream (%s)" % [s["codec_type"] for s in streams]):
        v = video[0]
        got = (v["width"], v["height"], v["r_frame_rate"], int(v.get("nb_read_frames", -1)))
        t.check(got == (W, H, "%d/1" % FPS, frames), "%d frames of %d x %d at %d fps (%s)" % (frames, W, H, FPS, got))


def judge_avi(avi, clip):
    """A render of the project to AVI: one video stream of the clip's 50
    frames, 320 x 240 at 25 fps, each close to ffmpeg's decode of the clip."""
    if t.check(os.path.exists(avi), "%s is written" % os.path.basename(avi)):
        probe_video(avi, FRAMES)
        want, got = decode(clip), decode(avi, (W, H))
        if t.check(want is not None and got is not None and len(got) == len(want), "ffmpeg decodes both"):
            diff = np.abs(got - want).mean(axis=(1, 2, 3))
            nearest = [int(np.argmin(np.abs(want - g).mean(axis=(1, 2, 3)))) for g in got]
            t.check(diff.max() < 12, "the frames are the clip's (mean differences up to %.1f)" % diff.max())
            # Consecutive frames of the test picture differ little: a lossy
            # codec's frame may match its neighbour best.
            off = [n - i for i, n in enumerate(nearest)]
            t.check(all(abs(d) <= 1 for d in off), "each frame nearest its own or a neighbour (%s)" % nearest)


def judge_renders(out, clip):
    code, err = t.run_batch(out, "/OPEN:first.tal", "/RENDERAS:out.avi", "/RENDERAS:out.wav")
    t.check(code == 0 and err == "", "the renders end with 0 and report nothing (%s, %r)" % (code, err))
    judge_avi(os.path.join(out, "out.avi"), clip)
    wav = os.path.join(out, "out.wav")
    if t.check(os.path.exists(wav), "out.wav is written"):
        seconds, peak, loudest = wav_tone(wav)
        t.check(seconds == 2, "2 s of sound (%.4f s)" % seconds)
        t.check(abs(peak - 440) < 2 and loudest > 1000, "the clip's 440 Hz tone (%.1f Hz, peak %d)" % (peak, loudest))


def run():
    out = t.scratch_dir("videojourney")
    home, _ = t.alsa_file_sink(out)
    clip = os.path.join(out, "clip.avi")
    saved = os.path.join(out, "saved.tal")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=%d:duration=2" % (W, H, FPS),
           "-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100", "-c:v", "msvideo1",
           "-c:a", "pcm_s16le", "-ac", "2", clip)
    # The second clip, alone in its folder for the Explorer: another
    # picture and another tone, 3 s.
    drop = os.path.join(out, "drop")
    os.makedirs(drop, exist_ok=True)
    second = os.path.join(drop, "second.avi")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=%d:duration=3" % (W, H, FPS),
           "-f", "lavfi", "-i", "sine=frequency=660:duration=3:sample_rate=44100", "-c:v", "msvideo1",
           "-c:a", "pcm_s16le", "-ac", "2", second)
    proc = start_half("DISABLED_ProgramVideoJourney.OpensShowsAndSaves", out,
                      {"TALUN_CLIP": t.win_path(clip), "TALUN_SAVED": t.win_path(saved), "HOME": home,
                       "TALUN_SINK_BYTES_PER_SECOND": str(44100 * 4),
                       "TALUN_RENDER": t.win_path(os.path.join(out, "window.avi")),
                       "TALUN_RENDER_CROPPED": t.win_path(os.path.join(out, "cropped.avi")),
                       "TALUN_PATTERN": t.win_path(os.path.join(drop, "*.avi"))})
    try:
        judge_pictures(out, proc, clip)
        drive_drop_and_crop(out, proc)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
    if not t.check(os.path.exists(saved), "the project is saved"):
        return
    first = os.path.join(out, "first.tal")
    judge_project(out, first)
    judge_avi(os.path.join(out, "window.avi"), clip)
    judge_renders(out, clip)
    judge_drop(out, os.path.join(out, "dropped.tal"))
    judge_crop(out, saved, second)


forgetting_last_project(run)
