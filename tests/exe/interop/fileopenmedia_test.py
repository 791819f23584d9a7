"""File > Open of a WAV file in talun.exe, as a user does it.

A stereo 16-bit WAV file written here with python's wave module is opened
in the running program with Ctrl+O and its name typed into the dialog; the
project is saved with Ctrl+S into a name typed into the save dialog.  The
saved project, read back by the project file's reader, holds one audio
track with one event of the file at 0, as long as the file's header says.
The program remembers the saved project as the one to open at its next
start: the script forgets it before and after the run, so that no start
of the program (this one's or another script's) opens a project of a
scratch folder that is gone."""
import os

import talun_interop as t
from talun_media import length_of, open_in_program, write_wav


KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"


def forget_last_project():
    wine = os.environ.get("TALUN_WINE", "wine")
    t.tool(wine, "reg", "delete", KEY, "/v", "S10006", "/f", check=False)


def main():
    forget_last_project()
    try:
        run()
    finally:
        forget_last_project()
    t.finish()


def run():
    out = t.scratch_dir("fileopenmedia")
    media = os.path.join(out, "opened.wav")
    saved = os.path.join(out, "opened.tal")
    write_wav(media, 2, 44100, 44100 * 3 // 4, 5)
    listing = open_in_program(out, media, saved)
    if listing is None:
        return
    tracks, events = listing
    t.check(tracks == 1, "one track (%s)" % tracks)
    if t.check(len(events) == 1, "one event (%s)" % events):
        track, kind, start, length, path = events[0]
        t.check((track, kind, start) == (0, 2, 0), "an audio event at 0 on the track (%s)" % (events[0],))
        t.check(length == length_of(media), "the file's length %d (%d)" % (length_of(media), length))
        t.check(path.lower().endswith("opened.wav"), "the event plays %s" % path)


main()
