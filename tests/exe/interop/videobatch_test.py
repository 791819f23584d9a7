"""Batch renders of a project that has video and no sound, judged from
outside talun.exe: its exit code and standard error, ffprobe and ffmpeg.

ffmpeg writes clip.avi (testsrc 160 x 120 at 15 fps for 2 s, rawvideo
bgr24, no audio).  Each run is talun.exe /NOWINDOW /OPEN:clip.avi ...
/EXIT in a scratch folder:
- /RENDERAS:out.wav is refused: exit code 2, a standard error that says
  a WAV file cannot hold video, and the out.wav that was there before
  (another file's bytes) left as it was;
- /RENDERAS:out.avi writes the video: exit code 0, nothing on the standard
  error, one video stream that ffprobe reads at 15 fps with the clip's 30
  frames, whose frames ffmpeg decodes, scaled to the clip's size, close to
  the clip's own (the mean difference small, every frame nearest its own
  frame of the clip).
- a clip with sound whose video this Wine decodes (Cinepak with PCM, 25
  fps, 2 s) renders to AVI at the clip's own rate and size: 50 frames of
  320 x 240 at 25 fps close to ffmpeg's decode of the clip, and its sound;
- a clip with sound whose video this Wine cannot decode (MJPEG with PCM)
  renders its sound to WAV: exit code 0, a standard error that warns of
  the black frames, and the WAV's samples (numpy) the clip's sine."""
import json
import os

import numpy as np

import talun_interop as t
from talun_media import decoded_frames, wav_tone

W, H, FPS, FRAMES = 160, 120, 15, 30


def frames_of(path, size=None):
    """The file's frames as ffmpeg decodes them, RGB, scaled to size (the clip's by default)."""
    return decoded_frames(path, size or (W, H))


def main():
    out = t.scratch_dir("videobatch")
    clip = os.path.join(out, "clip.avi")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=%d:duration=2" % (W, H, FPS),
           "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip)

    # A type without pictures: refused, and the file of the name kept.
    wav = os.path.join(out, "out.wav")
    before = b"RIFF-not-this-render" * 50
    with open(wav, "wb") as f:
        f.write(before)
    code, err = t.run_batch(out, "/OPEN:clip.avi", "/RENDERAS:out.wav")
    t.check(code == 2, "the render to WAV is refused with 2 (%s, %r)" % (code, err))
    t.check("WAV file cannot hold video" in err, "the standard error says why: %r" % err)
    t.check(open(wav, "rb").read() == before, "the out.wav that was there is left as it was")

    # AVI: the video is written.
    code, err = t.run_batch(out, "/OPEN:clip.avi", "/RENDERAS:out.avi")
    avi = os.path.join(out, "out.avi")
    t.check(code == 0 and err == "", "the render to AVI ends with 0 and reports nothing (%s, %r)" % (code, err))
    if not t.check(os.path.exists(avi), "out.avi is written"):
        t.finish()
        return
    streams = json.loads(t.tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json",
                                avi)[0])["streams"]
    video = [s for s in streams if s["codec_type"] == "video"]
    t.check(len(streams) == 1 and len(video) == 1, "one video stream (%s)" % [s["codec_type"] for s in streams])
    if not video:
        t.finish()
        return
    v = video[0]
    t.check(v["r_frame_rate"] == "%d/1" % FPS, "at %d fps (%s)" % (FPS, v["r_frame_rate"]))
    t.check(int(v.get("nb_read_frames", -1)) == FRAMES, "%d frames (%s)" % (FRAMES, v.get("nb_read_frames")))
    want = frames_of(clip)
    got = frames_of(avi, (W, H))
    if t.check(want is not None and got is not None and len(got) == len(want), "ffmpeg decodes both"):
        diff = np.abs(got - want).mean(axis=(1, 2, 3))
        t.check(diff.max() < 12, "each frame is the clip's (mean differences %s)" % np.round(diff, 1))
        nearest = [int(np.argmin(np.abs(want - g).mean(axis=(1, 2, 3)))) for g in got]
        t.check(nearest == list(range(len(want))), "each frame is nearest its own frame of the clip (%s)" % nearest)
    with_sound(out)
    t.finish()


def with_sound(out):
    for codec in ("cinepak", "mjpeg"):
        t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
               "-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100", "-c:v", codec,
               "-c:a", "pcm_s16le", "-ac", "2", os.path.join(out, codec + ".avi"))
    code, err = t.run_batch(out, "/OPEN:cinepak.avi", "/RENDERAS:cinepak-out.avi")
    t.check(code == 0 and err == "", "Cinepak: the render ends with 0 and reports nothing (%s, %r)" % (code, err))
    rendered = os.path.join(out, "cinepak-out.avi")
    if t.check(os.path.exists(rendered), "Cinepak: the AVI is written"):
        streams = json.loads(t.tool("ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json",
                                    rendered)[0])["streams"]
        kinds = sorted(s["codec_type"] for s in streams)
        t.check(kinds == ["audio", "video"], "Cinepak: a video and an audio stream (%s)" % kinds)
        for v in (s for s in streams if s["codec_type"] == "video"):
            got = (v["width"], v["height"], v["r_frame_rate"], int(v.get("nb_read_frames", -1)))
            t.check(got == (320, 240, "25/1", 50), "Cinepak: 50 frames of 320 x 240 at 25 fps (%s)" % (got,))
        want = frames_of(os.path.join(out, "cinepak.avi"), (320, 240))
        got = frames_of(rendered, (320, 240))
        if t.check(want is not None and got is not None and len(got) == len(want), "Cinepak: ffmpeg decodes both"):
            diff = np.abs(got - want).mean(axis=(1, 2, 3))
            t.check(diff.max() < 12, "Cinepak: the frames are the clip's (mean differences %s)" % np.round(diff, 1))
    code, err = t.run_batch(out, "/OPEN:mjpeg.avi", "/RENDERAS:mjpeg-out.wav")
    t.check(code == 0, "MJPEG: the render of its sound ends with 0 (%s, %r)" % (code, err))
    t.check("black frames" in err and "mjpeg.avi" in err, "MJPEG: the black frames are told: %r" % err)
    wav = os.path.join(out, "mjpeg-out.wav")
    if t.check(os.path.exists(wav), "MJPEG: the WAV is written"):
        seconds, peak, loudest = wav_tone(wav)
        t.check(seconds == 2, "MJPEG: 2 s of sound (%.4f s)" % seconds)
        t.check(abs(peak - 440) < 2 and loudest > 1000, "MJPEG: the clip's 440 Hz sine (%.1f Hz, peak %d)"
                % (peak, loudest))

main()
