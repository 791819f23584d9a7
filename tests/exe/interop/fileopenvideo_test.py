"""File > Open of a video-only AVI in talun.exe, as a user does it.

ffmpeg writes clip.avi (testsrc 320 x 240 at 15 fps for 3 s, rawvideo
bgr24, no audio).  The running program, started on its new project, opens
it with Ctrl+O, its name typed into the Open dialog, and saves the project
with Ctrl+S into a name typed into the save dialog.  The saved project,
read back by the project file's reader, holds one video ruler event of
clip.avi at 0 (state 0x400), as long as ffprobe says the clip is, and no
audio track."""
import os
import subprocess

import talun_interop as t
from talun_media import read_listing
from talun_program import forgetting_last_project, ruler_events

SECOND = 10_000_000


def run():
    out = t.scratch_dir("fileopenvideo")
    clip = os.path.join(out, "clip.avi")
    saved = os.path.join(out, "opened.tal")
    t.tool("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15:duration=3",
           "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip)
    os.chmod(clip, 0o444)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip],
                           stdout=subprocess.PIPE, check=True).stdout
    media = float(probe) * SECOND
    t.run_windows("DISABLED_Program.FileOpenPlacesAMediaFile", out,
                  extra_env={"TALUN_MEDIA": t.win_path(clip), "TALUN_SAVED": t.win_path(saved), "TALUN_PICK": "1"})
    if not t.check(os.path.exists(saved), "the project is saved"):
        return
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(saved)})
    tracks, events = read_listing(os.path.join(out, "listing.txt"))
    t.check(tracks == 0 and not events, "no audio track (%s, %s)" % (tracks, events))
    ruler = ruler_events(out, saved)
    if t.check(len(ruler) == 1, "one video ruler event (%s)" % ruler):
        e = ruler[0]
        t.check(e["name"].lower() == "clip.avi" and e["state"] & 0x400, "the ruler's event plays clip.avi (%s)" % e)
        t.check(e["start"] == 0, "at 0 (%d)" % e["start"])
        t.check(abs(e["length"] - media) <= SECOND / 15, "as long as the clip, %d (%d)" % (media, e["length"]))


forgetting_last_project(run)
