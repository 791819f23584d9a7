"""Media files made with python's wave module, dropped onto a project.

Two WAV files of different formats and lengths (stereo 16-bit at 44.1 kHz,
1.5 s; mono 16-bit at 22.05 kHz, 2.2 s) are dropped at 10 s on the second
of two tracks, once across tracks and once across time.  The Windows side
saves each project and reads it back with the project file's reader.  From
the files' own headers: across tracks, the first file is an event on track
2 and the second on a new track 3, both at 10 s, each as long as its file;
across time, both are on track 2, the second starting where the first
ends.  The number of tracks is 3 and 2."""
import os

import talun_interop as t
from talun_media import length_of, read_listing, write_wav


def main():
    out = t.scratch_dir("timelinedrop")
    a = os.path.join(out, "first.wav")
    b = os.path.join(out, "second.wav")
    write_wav(a, 2, 44100, 66150, 1)
    write_wav(b, 1, 22050, 48510, 2)
    la, lb = length_of(a), length_of(b)
    t.check((la, lb) == (15_000_000, 22_000_000), "the files last 1.5 s and 2.2 s (%d, %d)" % (la, lb))
    t.run_windows("DISABLED_TimelineDropFiles.DropsAndSaves", out,
                  extra_env={"TALUN_DROP_FILES": t.win_path(a) + "|" + t.win_path(b)})
    ten = 100_000_000
    # Across tracks: tracks 2 and 3, both at 10 s; across time: both on
    # track 2, end to end.  Each event as long as its file.
    expected = {"across_tracks": (3, [(1, ten), (2, ten)]), "across_time": (2, [(1, ten), (1, ten + la)])}
    for mode, (track_count, places) in expected.items():
        tracks, events = read_listing(os.path.join(out, mode + ".txt"))
        t.check(tracks == track_count, "%s: %d tracks (%s)" % (mode, track_count, tracks))
        if not t.check(len(events) == 2, "%s: two events (%s)" % (mode, events)):
            continue
        got = [(e[0], e[2]) for e in events]
        t.check(got == places, "%s: (track index, start) %s, expected %s" % (mode, got, places))
        t.check([e[1] for e in events] == [2, 2], "%s: audio events" % mode)
        t.check([e[3] for e in events] == [la, lb], "%s: the files' lengths %s" % (mode, [e[3] for e in events]))
        t.check(events[0][4].lower().endswith("first.wav") and events[1][4].lower().endswith("second.wav"),
                "%s: the files %s" % (mode, [e[4] for e in events]))
    t.finish()


main()
