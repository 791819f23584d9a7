"""File > Open of an MP3 file in talun.exe, as a user does it: the file,
made by ffmpeg, is opened with Ctrl+O and its name typed into the file
library's Open dialog; the project is saved with Ctrl+S.  The saved
project holds one audio event of the file at 0 whose length is the MP3
audio's own length: every frame's samples, found by this script's walk over
the frame headers, less the encoder's delay and padding of the file's
"Info" frame.  ffprobe's duration, which counts the decoder's delay and
the padding, may differ by no more than those."""
import json
import os

import talun_interop as t
from talun_media import mp3_length, open_in_program

KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def forget_last_project():
    wine = os.environ.get("TALUN_WINE", "wine")
    t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)


def run():
    out = t.scratch_dir("mp3open")
    media = os.path.join(out, "song.mp3")
    saved = os.path.join(out, "song.tal")
    t.tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
           "aevalsrc=0.5*sin(2*PI*(200+600*t)*t)|0.4*sin(2*PI*700*t):s=44100:d=1.9", "-c:a", "libmp3lame",
           "-q:a", "3", media)
    frames, rate = mp3_length(media)
    listing = open_in_program(out, media, saved)
    if listing is None:
        return
    tracks, events = listing
    t.check(tracks == 1, "one track (%s)" % tracks)
    if not t.check(len(events) == 1, "one event (%s)" % events):
        return
    track, kind, start, length, path = events[0]
    want = frames * 10_000_000 // rate
    t.check((track, kind, start) == (0, 2, 0), "an audio event at 0 on the track (%s)" % (events[0],))
    t.check(abs(length - want) <= 1, "the event lasts %d, the MP3 audio %d (100 ns)" % (length, want))
    t.check(path.lower().endswith("song.mp3"), "the event plays %s" % path)
    text, _ = t.tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", media)
    probed = float(json.loads(text)["streams"][0]["duration"]) * 10_000_000
    t.check(abs(length - probed) <= (1105 + 1152) * 10_000_000 / rate,
            "the event lasts %d, ffprobe %.0f beyond the decoder's delay and padding" % (length, probed))


def main():
    forget_last_project()
    try:
        run()
    finally:
        forget_last_project()
    t.finish()


main()
