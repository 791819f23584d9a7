"""The audio devices talun.exe looks for, with a window and without.

Wine's trace of the libraries a process loads (WINEDEBUG=+loaddll) shows
when the system's audio device list is made: the first look loads the
system's audio endpoint library (mmdevapi.dll).  A batch run with nothing
to do (/NOWINDOW /EXIT) must not load it; a batch render of a tone must
(its mixer plays through the devices' ports) and must still write the
tone, judged against the source with numpy.  Then the Windows half starts
talun.exe with a window and closes it as a user does, and checks from what
the run stored that it found every wave output and input of the system and
made the mixer's default assignments."""
import os
import wave

import numpy as np

import talun_interop as t

AUDIO_LIST = "mmdevapi.dll"


def traced(args, folder):
    os.environ["WINEDEBUG"] = "+loaddll"
    try:
        return t.run_program(args, folder)
    finally:
        del os.environ["WINEDEBUG"]


def samples(path):
    with wave.open(path, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())


def main():
    out = t.scratch_dir("devicelists")
    code, text = traced(["/NOWINDOW", "/EXIT"], out)
    t.check(code == 0, "the batch run with nothing to do ends with %d" % code)
    t.check("Loaded" in text, "the load trace is there")
    t.check(AUDIO_LIST not in text, "the batch run with nothing to do looks for no audio device")

    tone = os.path.join(out, "tone.wav")
    rendered = os.path.join(out, "rendered.wav")
    t.tool("sox", "-n", "-r", "44100", "-b", "16", "-c", "2", tone, "synth", "2", "sine", "440", "gain", "-6")
    code, text = traced(["/NOWINDOW", "/OPEN:" + t.win_path(tone), "/RENDERAS:" + t.win_path(rendered), "/EXIT"],
                        out)
    t.check(code == 0, "the batch render ends with %d" % code)
    t.check(AUDIO_LIST in text, "the batch render's mixer finds the devices")
    if t.check(os.path.exists(rendered), "the batch render writes its file"):
        source, result = samples(tone), samples(rendered)
        t.check(len(result) == len(source), "%d frames rendered of %d" % (len(result), len(source)))
        n = min(len(result), len(source))
        t.check(n > 0 and np.array_equal(result[:n], source[:n]), "the render is the tone, sample for sample")

    t.run_windows("DISABLED_ProgramDevices.*", out)
    t.finish()


main()
