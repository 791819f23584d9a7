"""Render As on talun.exe writes an MP3 file with the template chosen in its
dialog, judged by ffprobe.

The program opens a copy of the example project; File > Render As is
opened with the menu's keys, the MP3 type and "64 kbps Stereo" are
chosen in the dialog and a name given (the Windows half).  ffprobe then
reads the file as MP3 of 64 kb/s, 44.1 kHz stereo, whose length after the
encoder's delay is the project's 1.75 s within one frame.  A second run
opens the codec's own settings from the dialog's Custom... and the MP3
templates' Settings... with the mouse and chooses 96 kb/s mono there: the
file it renders is 96 kb/s mono MP3."""
import json
import os
import shutil

import talun_interop as t

RATE = 44100
FRAMES = RATE * 7 // 4


def judge(path, bitrate, channels):
    name = os.path.basename(path)
    text, _ = t.tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)
    s = json.loads(text)["streams"][0]
    t.check(s.get("codec_name") == "mp3", "%s: codec %s" % (name, s.get("codec_name")))
    t.check(int(s.get("bit_rate", 0)) == bitrate, "%s: bit rate %s, expected %d" % (name, s.get("bit_rate"), bitrate))
    t.check(int(s.get("sample_rate", 0)) == RATE, "%s: rate %s" % (name, s.get("sample_rate")))
    t.check(int(s.get("channels", 0)) == channels, "%s: channels %s, expected %d" % (name, s.get("channels"), channels))
    length = float(s.get("duration", 0)) - float(s.get("start_time", 0))
    t.check(abs(length - FRAMES / RATE) <= 1152 / RATE,
            "%s: %.5f s after the encoder's delay, the project's %.5f s within one frame" % (name, length, FRAMES / RATE))


def main():
    out = t.scratch_dir("renderasmp3")
    shutil.copytree(os.path.join(os.environ["TALUN_SOURCE_DIR"], "examples"), os.path.join(out, "examples"))
    rendered = os.path.join(out, "chosen.mp3")
    t.run_windows("DISABLED_Program.RenderAsWritesTheChosenMp3Template", out,
                  extra_env={"TALUN_PROJECT": t.win_path(os.path.join(out, "examples", "demo.tal")),
                             "TALUN_RENDERED": t.win_path(rendered), "TALUN_TEMPLATE": "64 kbps Stereo"})
    if not t.check(os.path.exists(rendered), "chosen.mp3 is written"):
        t.finish()
    judge(rendered, 64000, 2)
    custom = os.path.join(out, "custom.mp3")
    t.run_windows("DISABLED_Program.RenderAsWithTheCodecsSettingsChosenInItsDialog", out,
                  extra_env={"TALUN_PROJECT": t.win_path(os.path.join(out, "examples", "demo.tal")),
                             "TALUN_RENDERED": t.win_path(custom)})
    if t.check(os.path.exists(custom), "custom.mp3 is written"):
        judge(custom, 96000, 1)
    t.finish()


main()
