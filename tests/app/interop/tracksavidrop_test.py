"""An AVI with a picture and a sound dropped below the tracks of the Tracks
view, judged by ffprobe: ffmpeg makes clip.avi of a 3 s test picture
(rawvideo, 25 fps) and a 2 s tone (16-bit PCM); the Windows side drops it
through the view's drop slot with a synthetic open request and writes what
it placed.  The audio event on the new top track lasts the file's audio
stream, as ffmpeg decodes it, and the video ruler's event its video
stream, as ffprobe reads it, and the group is named after the file."""
import json
import os
import subprocess

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("tracksavidrop")
clip = os.path.join(out, "clip.avi")
tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi",
     "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a",
     "pcm_s16le", clip)
probe, _ = tool("ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "json", clip)
streams = {s["codec_type"]: float(s["duration"]) for s in json.loads(probe)["streams"]
           if s.get("duration") not in (None, "N/A")}
check("video" in streams, "ffprobe gives the video stream's length: %s" % streams)
# The audio stream's length: its samples as ffmpeg decodes them (the AVI
# index gives no duration for PCM).
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", clip, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", "44100",
                      "-"], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120).stdout
streams["audio"] = len(raw) / 2 / 44100.0
check(streams["audio"] > 1.9, "ffmpeg decodes the audio stream (%.3f s)" % streams["audio"])

run_windows("DISABLED_TracksDropAvi.*", out)
audio, video, group = open(os.path.join(out, "placed.txt")).read().strip("\n").split("\t")
audio_s, video_s = int(audio) / 1e7, int(video) / 1e7
check(abs(audio_s - streams.get("audio", -1)) < 0.03,
      "the audio event lasts %.3f s, ffprobe's audio stream %.3f s" % (audio_s, streams.get("audio", -1)))
check(abs(video_s - streams.get("video", -1)) < 0.05,
      "the ruler's event lasts %.3f s, ffprobe's video stream %.3f s" % (video_s, streams.get("video", -1)))
check(group == "clip", "the group is named after the file (%r)" % group)
finish()
