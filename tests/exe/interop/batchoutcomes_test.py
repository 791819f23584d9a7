"""What talun.exe's batch runs say, judged from outside the program.

Each run is talun.exe /NOWINDOW ... /EXIT started in a scratch folder; its
exit code and its standard error are checked, and what it writes is read
with python's wave module:
- the example project named as typed, from its own folder ("demo.tal"),
  and as a bare absolute path of the host system (as a shell's completion
  gives it) renders the mix, not silence, and ends with 0 without waiting;
- a project copied without its media names the missing file and ends with
  2; one saved elsewhere with /SAVEAS: opens from any folder with its
  media;
- a render type, template or region the run cannot have, a project file
  that is missing, text or random bytes, and a project cut short end with
  2 and a standard error that names the cause;
- a run that succeeds writes nothing to the standard error;
- a render to an AVI file, with the AVI type's "Project Default" template
  as the default and by name, writes one 16-bit stereo PCM stream at
  44.1 kHz that ffprobe accepts, of the project's length, whose samples
  ffmpeg decodes equal to the same run's WAV render."""
import os
import random
import shutil
import subprocess
import json
import wave
from array import array

import numpy as np

import talun_interop as t

RATE = 44100
FRAMES = RATE * 7 // 4


def run(folder, *args, timeout=120):
    """(exit code, standard error) of one batch run."""
    return t.run_batch(folder, *args, timeout=timeout)


def loudness(path):
    """The largest sample of a 16-bit WAV file, 0.0 to 1.0; None without one."""
    if not os.path.exists(path):
        return None
    with wave.open(path, "rb") as w:
        data = array("h", w.readframes(w.getnframes()))
    return max(abs(v) for v in data) / 32768.0 if len(data) else 0.0


def expect_mix(what, code, err, path):
    t.check(code == 0, "%s: exit code %s (standard error %r)" % (what, code, err))
    t.check(err == "", "%s: a run that succeeds reports nothing: %r" % (what, err))
    peak = loudness(path)
    t.check(peak is not None and peak > 0.1, "%s: the render holds the mix (peak %s)" % (what, peak))
    if peak is not None:
        with wave.open(path, "rb") as w:
            t.check(w.getnframes() == FRAMES, "%s: %d frames" % (what, w.getnframes()))
        os.remove(path)


def expect_failure(what, code, err, *words):
    t.check(code == 2, "%s: exit code %s, expected 2 (standard error %r)" % (what, code, err))
    t.check(err != "", "%s: the failure is written to the standard error" % what)
    for word in words:
        t.check(word.lower() in err.lower(), "%s: the standard error names %r: %r" % (what, word, err))
    t.check("could not be determined" not in err and "unknown error" not in err.lower(),
            "%s: the reason is named: %r" % (what, err))


def expect_avi(what, code, err, avi, wav):
    """An AVI render of the mix, judged against the WAV render of the same run."""
    t.check(code == 0 and err == "", "%s: exit code %s (standard error %r)" % (what, code, err))
    if not t.check(os.path.exists(avi) and os.path.exists(wav), "%s: the AVI and WAV files are written" % what):
        return
    streams = json.loads(t.tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", avi)[0])["streams"]
    t.check(len(streams) == 1 and streams[0]["codec_type"] == "audio", "%s: one audio stream %r" % (what, streams))
    if streams:
        s = streams[0]
        t.check((s["codec_name"], int(s["channels"]), int(s["sample_rate"]), int(s.get("nb_frames", -1))) ==
                ("pcm_s16le", 2, RATE, FRAMES),
                "%s: %s %s ch %s Hz %s frames" % (what, s["codec_name"], s["channels"], s["sample_rate"],
                                                 s.get("nb_frames")))
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", avi, "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
    got = np.frombuffer(decoded.stdout, "<i2")
    with wave.open(wav, "rb") as w:
        want = np.frombuffer(w.readframes(w.getnframes()), "<i2")
    t.check(decoded.returncode == 0 and len(got) == 2 * FRAMES and np.array_equal(got, want),
            "%s: ffmpeg decodes %d samples equal to the WAV render: %s" % (what, len(got),
                                                                       len(got) == len(want) and
                                                                       np.array_equal(got, want)))
    t.check(np.abs(want.astype(np.int32)).max() > 3000, "%s: the mix is not silence" % what)
    os.remove(avi)
    os.remove(wav)


def main():
    source = os.environ["TALUN_SOURCE_DIR"]
    out = t.scratch_dir("batchoutcomes")
    examples = os.path.join(out, "examples")
    shutil.copytree(os.path.join(source, "examples"), examples)
    demo = os.path.join(examples, "demo.tal")

    # The project named as typed, from its own folder.
    code, err = run(examples, "/OPEN:demo.tal", "/RENDERAS:typed.wav")
    expect_mix("/OPEN:demo.tal in its folder", code, err, os.path.join(examples, "typed.wav"))

    # AVI files through the AVI type's "Project Default", chosen by default and by name.
    code, err = run(examples, "/OPEN:demo.tal", "/RENDERAS:mix.avi", "/RENDERAS:mix.wav")
    expect_avi("/RENDERAS:mix.avi", code, err, os.path.join(examples, "mix.avi"), os.path.join(examples, "mix.wav"))
    code, err = run(examples, "/OPEN:demo.tal", "/TEMPLATE:Project Default", "/RENDERAS:named.avi",
                    "/RENDERAS:named.wav")
    expect_avi("/TEMPLATE:Project Default", code, err, os.path.join(examples, "named.avi"),
               os.path.join(examples, "named.wav"))

    # A bare absolute path of the host system: a file to open, not a switch.
    code, err = run(out, os.path.abspath(demo), "/RENDERAS:bare.wav")
    expect_mix("a bare absolute path", code, err, os.path.join(out, "bare.wav"))

    # Saved elsewhere by the command line, then opened from another folder.
    elsewhere = os.path.join(out, "elsewhere")
    os.makedirs(elsewhere)
    code, err = run(examples, "/OPEN:demo.tal", "/SAVEAS:../elsewhere/moved.tal")
    t.check(code == 0 and os.path.exists(os.path.join(elsewhere, "moved.tal")),
            "/SAVEAS:../elsewhere/moved.tal: exit code %s %r" % (code, err))
    code, err = run(out, "/OPEN:elsewhere/moved.tal", "/RENDERAS:moved.wav")
    expect_mix("the project saved elsewhere", code, err, os.path.join(out, "moved.wav"))

    # A project copied without its media.
    alone = os.path.join(out, "alone")
    os.makedirs(alone)
    shutil.copy(demo, alone)
    code, err = run(alone, "/OPEN:demo.tal", "/RENDERAS:alone.wav")
    expect_failure("a project without its media", code, err, "demo-tone.wav", "could not be located")

    # Render types, templates and regions the run cannot have.
    code, err = run(examples, "/OPEN:demo.tal", "/RENDERAS:x.txt")
    expect_failure("/RENDERAS:x.txt", code, err, '"txt"')
    code, err = run(examples, "/OPEN:demo.tal", "/TEMPLATE:nosuch", "/RENDERAS:t.wav")
    expect_failure("/TEMPLATE:nosuch", code, err, '"nosuch"')
    code, err = run(examples, "/OPEN:demo.tal", "/REGION:nosuch", "/RENDERAS:r.wav")
    expect_failure("/REGION:nosuch", code, err, '"nosuch"')
    t.check(not os.path.exists(os.path.join(examples, "r.wav")), "an unknown region renders nothing")

    # Project files that cannot be opened, and one cut short.
    with open(os.path.join(out, "text.tal"), "w") as f:
        f.write("This is a text file, not a project.\n")
    rng = random.Random(41)
    with open(os.path.join(out, "random.tal"), "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(3000)))
    whole = open(demo, "rb").read()
    with open(os.path.join(examples, "cut.tal"), "wb") as f:
        f.write(whole[:1552])
    for name, words in (("missing.tal", ("missing.tal",)), ("text.tal", ("text.tal",)),
                        ("random.tal", ("random.tal",))):
        code, err = run(out, "/OPEN:" + name, "/RENDERAS:never.wav")
        expect_failure("/OPEN:" + name, code, err, *words)
        t.check("unexpected error" not in err, "/OPEN:%s: the open's failure, not the render's: %r" % (name, err))
        t.check(not os.path.exists(os.path.join(out, "never.wav")), "/OPEN:%s renders nothing" % name)
    code, err = run(examples, "/OPEN:cut.tal", "/RENDERAS:cut.wav")
    expect_failure("a project cut short", code, err, "cut.tal", "damaged")
    t.finish()


main()
