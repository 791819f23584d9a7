"""The Video Preview of talun.exe on a project whose video ruler holds a
test AVI, with real input, judged by ffmpeg and numpy.

ffmpeg writes clip.avi (testsrc 320 x 240 at 25 fps for 8 s, rawvideo
bgr24, its hue turning so that frames far apart differ everywhere) and sox
a 4 s tone; the app test program puts the clip on the video ruler and the
tone on an audio track, both from 0, and saves the project.  talun.exe
opens it and its Windows half shows the Video Preview from the View menu's
command:

- the pane sized to a 700 x 500 picture area shows a 640 x 480 output
  window (integral stretch of 320 x 240), centred;
- a click on the tone's event at 1.62 s (the event's edges in the Tracks
  window's picture give the time scale) puts the cursor there: the output
  window then shows ffmpeg's frame k = 40 of the clip (of all frames, the
  best match, and a close one);
- Space plays from there: two pictures of the output window two seconds
  of play apart show frames 50 +- 2 apart.  The seconds of play are the
  sound card's: its ALSA sink is a file that takes sound as fast as it
  comes (no clock paces it), so the second picture is taken once the sink
  holds two seconds of sound more than at the first.
"""
import os
import subprocess

import numpy as np

import talun_interop as t
from talun_program import await_file, await_picture, end_half, picture, saturated_bands, start_half, write_script

W, H = 320, 240
FPS = 25
SECONDS = 8.0
BYTES_PER_SECOND = 44100 * 2 * 2
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def rgb(pic):
    return np.stack([(pic >> 16) & 255, (pic >> 8) & 255, pic & 255], axis=-1).astype(np.int16)


def clip_frames(path, w, h):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "scale=%d:%d:flags=neighbor" % (w, h),
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3).astype(np.int16)


def best_frame(shown, frames):
    errors = np.abs(frames - shown[None]).mean(axis=(1, 2, 3))
    k = int(np.argmin(errors))
    return k, float(errors[k]), errors


def describe(pic):
    """A picture that matched no frame, in a few words: one colour all over
    (as a fill of the output window) or the colours' spread."""
    flat = pic.reshape(-1) & 0xFFFFFF
    colours = np.unique(flat)
    if len(colours) == 1:
        return "one colour all over, #%06x" % colours[0]
    values = rgb(pic).reshape(-1, 3)
    return "%d colours, mean %s, %.0f%% black" % (len(colours), values.mean(axis=0).round(1).tolist(),
                                                  100.0 * (flat == 0).mean())


def make_project(out):
    """The test clip (ffmpeg), a tone (sox) and the project whose ruler holds
    the clip, written by the app tests; the clip's and the project's paths."""
    clip = os.path.join(out, "clip.avi")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "testsrc=size=%dx%d:rate=%d:duration=%g,hue=H=PI*t/2" % (W, H, FPS, SECONDS), "-c:v", "rawvideo",
           "-pix_fmt", "bgr24", clip)
    t.tool("sox", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(out, "tone.wav"), "synth",
           str(SECONDS), "sine", "440", "vol", "0.25")
    app_tests = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe")
    t.run_windows("DISABLED_PreviewProgram.WritesRulerVideo", out, exe=app_tests)
    return clip, os.path.join(out, "preview.tal")


def main():
    out = t.scratch_dir("videopreview")
    wine = os.environ.get("TALUN_WINE", "wine")
    home, _ = t.alsa_file_sink(out)
    clip, project = make_project(out)
    # The panes open as a first start has them: the preview floats.
    t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
    # The tone's band is found from the window's left edge.
    t.headers_collapsed()
    proc = start_half("DISABLED_ProgramPreview.ShowsTheRulerVideo", out,
                      {"TALUN_PROJECT": t.win_path(project), "HOME": home,
                       "TALUN_SINK_BYTES_PER_SECOND": str(BYTES_PER_SECOND)})
    try:
        judge(out, proc, clip)
        end_half(proc)
    finally:
        if proc.poll() is None:
            proc.kill()
        t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)
        t.tool(wine, "reg", "delete", KEY, "/v", "B101", "/f", check=False)
        t.forget_header_width()
    t.finish()


def facts(path):
    found = {}
    for line in open(path):
        name, _, rest = line.strip().partition(" ")
        found[name] = rest
    return found


def judge(out, proc, clip):
    P = lambda name: os.path.join(out, name)
    ended = lambda p: "end" in open(p).read()
    lines = []
    if not await_file(P("layout.txt"), proc, test=ended):
        t.check(False, "the Windows half showed the Video Preview")
        write_script(out, "click.txt", lines)
        return
    layout = facts(P("layout.txt"))
    area = tuple(int(v) for v in layout["area"].split())
    left, top, ow, oh = (int(v) for v in layout["output"].split())
    print("picture area", area, "output window", (left, top, ow, oh))
    t.check(area == (700, 500), "the picture area is 700 x 500 (%d x %d)" % area)
    t.check((ow, oh) == (640, 480), "320 x 240 by integral stretch is 640 x 480 (%d x %d)" % (ow, oh))
    t.check((left, top) == ((700 - 640) // 2, (500 - 480) // 2), "centred in the area (%d, %d)" % (left, top))

    tracks = picture(P("tracks.pic"))
    bands = saturated_bands(tracks) if tracks is not None else []
    rows = [(b[0], b[1], (b[2] + b[3]) // 2) for b in bands]
    print("waveform rows:", rows)
    t.check(len(rows) == 1, "the tone's event shows (%d rows)" % len(rows))
    cue_time = 1.62  # frame 40 and a half
    if len(rows) == 1:
        x0, x1, y = rows[0]
        b = (x1 - x0) / SECONDS
        x = int(round(x0 + b * cue_time))
        cue_time = (x - x0) / b
        lines = ["click %d %d" % (x, y)]
        print("event pane: %.2f px/s; click at x = %d for %.4f s" % (b, x, cue_time))
    write_script(out, "click.txt", lines)
    expected = int(cue_time * FPS + 1e-9)

    frames = None
    cued = await_picture(P("cued.pic"), proc)
    if cued is not None:
        shown = rgb(cued)
        frames = clip_frames(clip, shown.shape[1], shown.shape[0])
        k, err, errors = best_frame(shown, frames)
        print("the cued picture is most like frame %d (mean error %.2f; frame %d: %.2f, frame 0: %.2f)"
              % (k, err, expected, errors[expected], errors[0]))
        t.check(k == expected, "the cursor at %.3f s shows frame %d (%d)" % (cue_time, expected, k))
        t.check(err < 8, "and shows it closely (mean error %.2f)" % err)
    else:
        t.check(False, "the cued output window was pictured")

    if not await_file(P("play.txt"), proc, test=ended) or frames is None:
        t.check(False, "the Windows half pictured the playing video")
        return
    play = facts(P("play.txt"))
    a0, a1, sa0, sa1 = (float(v) for v in play["first"].split())
    b0, b1, sb0, sb1 = (float(v) for v in play["second"].split())
    first, second = picture(P("play1.pic")), picture(P("play2.pic"))
    if first is None or second is None:
        t.check(False, "both playing pictures were written")
        return
    # The sink is what the sound card played: 16-bit stereo at 44.1 kHz,
    # which the tone's frequency in it confirms.
    sound = np.fromfile(P("played.raw"), dtype="<i2")
    left = sound[0::2].astype(float)
    spectrum = np.abs(np.fft.rfft(left * np.hanning(len(left)))) if len(left) > 4410 else np.zeros(2)
    peak = np.argmax(spectrum) * 44100.0 / max(len(left), 1)
    print("the sink holds %d bytes; its strongest frequency %.1f Hz" % (sound.nbytes, peak))
    t.check(abs(peak - 440) < 2, "the sink is 16-bit stereo at 44.1 kHz playing the tone (%.1f Hz)" % peak)
    k1, e1, _ = best_frame(rgb(first), frames)
    k2, e2, _ = best_frame(rgb(second), frames)
    played = ((sb0 + sb1) / 2 - (sa0 + sa1) / 2) / BYTES_PER_SECOND
    spread = ((sa1 - sa0) + (sb1 - sb0)) / 2 / BYTES_PER_SECOND * FPS
    wall = (b0 + b1) / 2 - (a0 + a1) / 2
    print("playing: frame %d (error %.2f), %.3f s of sound (%.3f s of wall time) later frame %d (error %.2f); "
          "the pictures take %.1f frames of sound" % (k1, e1, played, wall, k2, e2, spread))
    t.check(k1 >= expected, "play starts at the cursor (frame %d, cursor frame %d)" % (k1, expected))
    for name, pic, e in (("first", first, e1), ("second", second, e2)):
        if e >= 8:
            print("the %s picture is no frame of the clip: %s" % (name, describe(pic)))
    t.check(e1 < 8 and e2 < 8, "both pictures are frames of the clip (errors %.2f, %.2f)" % (e1, e2))
    # The second picture is taken once the sink holds two seconds more than
    # before the first; each picture's time is the middle of its bracket,
    # which lies within half the pictures' brackets of that (a loaded
    # machine's sink takes sound several times faster than the wall clock).
    t.check(abs(played - 2.0) < 0.1 + spread / FPS,
            "the pictures are two seconds of play apart (%.3f s, the pictures taking %.3f s of sound)"
            % (played, spread / FPS))
    t.check(abs((k2 - k1) - FPS * played) <= 2 + spread,
            "two seconds of play advance the frame by 50 +- 2 (%d for %.3f s)" % (k2 - k1, played))


if __name__ == "__main__":
    main()
