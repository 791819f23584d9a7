"""A project that holds video, saved, opened again and rendered to AVI by
talun.exe.

ffmpeg makes a testsrc AVI (rawvideo bgr24, 25 fps) and sox a tone.  The
Windows side puts the AVI on the video ruler track (a 0.6 s take looping
over a 1.6 s event, pan/crop keyframes on it) and the tone on an audio
track, saves the project, opens it again (the two deep dumps must be
equal) and writes the frame renderer's pictures of every project frame.
Then `talun.exe /NOWINDOW /OPEN:video.tal /RENDERAS:out.avi /EXIT` must end
with 0; ffprobe must find a video stream of the project's size, rate and
frame count and an audio stream beside it; ffmpeg's decode of the video
must equal the renderer's pictures frame for frame, the take loop back to
its first frame shown through the pan/crop box of that time (ffmpeg's crop
and scale), and the audio must be the tone (its level and pitch, numpy).
"""
import json
import os
import subprocess

import numpy as np

from talun_media import bmp_pixels
from talun_interop import check, finish, run_program, run_windows, scratch_dir, tool

out = scratch_dir("videoproject")
P = lambda name: os.path.join(out, name)

tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
     "-c:v", "rawvideo", "-pix_fmt", "bgr24", P("src25.avi"))
tool("sox", "-n", "-r", "44100", "-b", "16", "-c", "2", P("tone.wav"), "synth", "2", "sine", "440", "gain", "-6")

run_windows("DISABLED_VideoProjectInterop.SaveReopenAndRenderFrames", out)
check(open(P("saved.dump")).read() == open(P("reopened.dump")).read(), "the reopened project equals the saved one")
frames = int(open(P("frames.txt")).read())
check(frames == 50, "two seconds at 25 fps: %d frames" % frames)


bmp = bmp_pixels


code, text = run_program(["/NOWINDOW", "/OPEN:video.tal", "/RENDERAS:out.avi", "/EXIT"], out)
if not check(code == 0 and os.path.exists(P("out.avi")), "talun.exe renders the project to AVI (%d)" % code):
    print(text)
    finish()

probe = json.loads(tool("ffprobe", "-v", "error", "-show_streams", "-count_frames", "-of", "json", P("out.avi"))[0])
streams = {s["codec_type"]: s for s in probe["streams"]}
v = streams.get("video", {})
check(v.get("width") == 64 and v.get("height") == 48, "the video stream has the project's size: %r" % v.get("width"))
check(v.get("r_frame_rate") == "25/1", "at 25 fps: %s" % v.get("r_frame_rate"))
check(int(v.get("nb_read_frames", 0)) == frames, "%s frames" % v.get("nb_read_frames"))
check("audio" in streams, "the audio stream beside the video")

raw = subprocess.run(["ffmpeg", "-v", "error", "-i", P("out.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
video = np.frombuffer(raw, np.uint8).reshape(-1, 48, 64, 3)
bad = [f for f in range(min(frames, len(video))) if not np.array_equal(video[f], bmp(P("rend_%d.bmp" % f)))]
check(not bad and len(video) == frames, "the AVI's frames are the renderer's: unlike at %r" % bad[:8])
src = subprocess.run(["ffmpeg", "-v", "error", "-i", P("src25.avi"), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
source = np.frombuffer(src, np.uint8).reshape(-1, 48, 64, 3)
# Project frame 5 is the event's first: the take's first media frame (5),
# its pan/crop box the whole frame.  Frame 20, 0.6 s into the event, is the
# take looped back to frame 5 with the box halfway between the keyframes at
# 0.4 and 0.8 s, (12.25, 9.125)-(52, 39): ffmpeg's crop of frame 5 to
# (12, 9)-(52, 39) scaled to the picture.
boxed = np.frombuffer(subprocess.run(["ffmpeg", "-v", "error", "-i", P("src25.avi"), "-vf",
                                      "select=eq(n\\,5),crop=40:30:12:9,scale=64:48", "-f", "rawvideo", "-pix_fmt",
                                      "bgr24", "-"], stdout=subprocess.PIPE, check=True).stdout,
                      np.uint8).reshape(-1, 48, 64, 3)[0].astype(int)
near = lambda a, b: float(np.mean(np.abs(a.astype(int) - b)))
check(np.array_equal(video[5], source[5]), "the event starts with the take's first frame (5), whole")
check(near(video[20], boxed) < 12 and near(video[20], boxed) < near(video[20], source[5]) / 2,
      "the take loops back to frame 5, shown through the pan/crop box (differences: box %.1f, whole %.1f)"
      % (near(video[20], boxed), near(video[20], source[5])))
check(not video[0].any() and not video[45].any(), "black before and after the event")

pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", P("out.avi"), "-map", "0:a", "-f", "s16le", "-ac", "1", "-"],
                     stdout=subprocess.PIPE, check=True).stdout
audio = np.frombuffer(pcm, "<i2").astype(np.float64) / 32768.0
if check(len(audio) > 44100, "the audio stream holds the tone (%d samples)" % len(audio)):
    inner = audio[4410:-4410]
    rms = float(np.sqrt(np.mean(inner ** 2)))
    want = 10 ** (-6 / 20) / np.sqrt(2)
    check(abs(20 * np.log10(rms / want)) < 1.0, "the tone's level: %.4f vs %.4f" % (rms, want))
    spectrum = np.abs(np.fft.rfft(inner * np.hanning(len(inner))))
    peak = np.argmax(spectrum) * 44100 / len(inner)
    check(abs(peak - 440) < 3, "the tone's pitch: %.1f Hz" % peak)
finish()
