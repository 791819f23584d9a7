"""The library's Save As dialog driven to the AIFF type and its 24-bit
sample size: the file written with the dialog's choices must be the
format python's aifc and ffprobe read from it (stereo, 44,100 Hz, three
bytes a sample, every frame of the source)."""
import aifc
import json
import os
import warnings

from talun_interop import check, finish, run_windows, scratch_dir, tool

warnings.simplefilter("ignore", DeprecationWarning)
out = scratch_dir("savedialog")
run_windows("DISABLED_FileSaveDialogEx.*", out)
path = os.path.join(out, "mix.aif")
check(os.path.exists(path), "the dialog's path was not written")
if os.path.exists(path):
    with aifc.open(path, "rb") as a:
        got = [a.getnchannels(), a.getsampwidth(), a.getframerate(), a.getnframes()]
    check(got == [2, 3, 44100, 22050], "aifc reads %r" % got)
    text, _ = tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)
    s = json.loads(text)["streams"][0]
    check(s["codec_name"] == "pcm_s24be" and int(s["channels"]) == 2,
          "ffprobe reads %s with %s channels" % (s["codec_name"], s["channels"]))
finish()
