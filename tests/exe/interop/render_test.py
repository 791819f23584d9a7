"""The README's command, as written, renders the example project.

From a scratch folder that holds the repository's examples folder, the
script runs scripts/run.sh /NOWINDOW /OPEN:examples/demo.tal
/RENDERAS:out.wav /EXIT.  The program must end with code 0 and leave a WAV
file that sox and python's wave module read as 1.75 s of 16-bit stereo at
44.1 kHz.  Its frames are judged twice:
- against the play engine's own render of the same project (the test
  program loads demo.tal and mixes bus 0 in the mixer's place), within the
  rounding to 16 bits;
- against numpy's mix of the media file where no fade applies: 0.3 s to
  0.7 s holds the tone alone, 0.8 s to 0.95 s the tone plus the echo (the
  file 0.5 s earlier, at half gain)."""
import os
import signal
import subprocess
import wave

import numpy as np

import talun_interop as t

RATE = 44100
FRAMES = RATE * 7 // 4


def read_pcm16(path):
    with wave.open(path, "rb") as w:
        t.check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, RATE),
                "%s: 16-bit stereo at 44.1 kHz (%d, %d, %d)" % (os.path.basename(path), w.getnchannels(),
                                                              w.getsampwidth(), w.getframerate()))
        data = w.readframes(w.getnframes())
    return np.frombuffer(data, dtype="<i2").reshape(-1, 2).astype(np.float64) / 32768.0


def read_float(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if cid == b"data":
            return np.frombuffer(data[at + 8:at + 8 + size], dtype="<f4").reshape(-1, 2).astype(np.float64)
        at += 8 + size + (size & 1)
    t.fail("no data chunk in %s" % path)


def main():
    source = os.environ["TALUN_SOURCE_DIR"]
    build = os.environ["TALUN_BUILD_DIR"]
    out = t.scratch_dir("readme_render")
    os.symlink(os.path.join(source, "examples"), os.path.join(out, "examples"))

    env = dict(os.environ)
    env["TALUN_BUILD"] = build
    # The script and the program it starts form one process group, ended
    # whole when the run does not finish in time.
    proc = subprocess.Popen([os.path.join(source, "scripts", "run.sh"), "/NOWINDOW", "/OPEN:examples/demo.tal",
                             "/RENDERAS:out.wav", "/EXIT"],
                            cwd=out, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        text = proc.communicate(timeout=180)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        text = proc.communicate()[0].decode("utf-8", "replace")
        print(text)
        t.fail("run.sh did not end within 180 s")
    if proc.returncode != 0:
        print(text)
    t.check(proc.returncode == 0, "run.sh exit code %d" % proc.returncode)
    rendered = os.path.join(out, "out.wav")
    if not t.check(os.path.exists(rendered), "out.wav is written"):
        t.finish()

    info, _ = t.tool("sox", "--i", rendered)
    fields = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
    t.check(fields.get("Channels") == "2", "sox: channels %s" % fields.get("Channels"))
    t.check(fields.get("Sample Rate") == str(RATE), "sox: rate %s" % fields.get("Sample Rate"))
    t.check(fields.get("Precision") == "16-bit", "sox: precision %s" % fields.get("Precision"))
    samples, _ = t.tool("sox", "--i", "-s", rendered)
    t.check(samples.strip() == str(FRAMES), "sox: %s samples, expected %d" % (samples.strip(), FRAMES))

    got = read_pcm16(rendered)
    t.check(len(got) == FRAMES, "python: %d frames, expected %d" % (len(got), FRAMES))

    # The play engine's render of the same project.
    t.run_windows("DISABLED_ExampleProject.RendersThroughThePlayEngine", out,
                  exe=os.path.join(build, "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_EXAMPLE": t.win_path(os.path.join(source, "examples", "demo.tal"))})
    reference = read_float(os.path.join(out, "reference.wav"))
    t.check(len(reference) == FRAMES, "reference: %d frames" % len(reference))
    n = min(len(got), len(reference))
    worst = float(np.max(np.abs(got[:n] - reference[:n]))) if n else 1.0
    t.check(worst <= 2.0 / 32768, "largest difference from the play engine's render: %.6f" % worst)

    # numpy's own mix of the media where no fade applies.
    media = read_pcm16(os.path.join(source, "examples", "demo-tone.wav"))
    alone = slice(int(0.3 * RATE), int(0.7 * RATE))
    err = float(np.max(np.abs(got[alone] - media[alone])))
    t.check(err <= 2.0 / 32768, "0.3-0.7 s is the tone alone (difference %.6f)" % err)
    both = np.arange(int(0.8 * RATE), int(0.95 * RATE))
    mix = media[both] + 0.5 * media[both - RATE // 2]
    err = float(np.max(np.abs(got[both] - mix)))
    t.check(err <= 2.0 / 32768, "0.8-0.95 s is the tone and the echo (difference %.6f)" % err)
    left = got[alone, 0]
    spectrum = np.abs(np.fft.rfft(left * np.hanning(len(left))))
    peak = np.argmax(spectrum) * RATE / len(left)
    t.check(abs(peak - 440.0) < 5.0, "the left channel's tone is at %.1f Hz" % peak)
    t.finish()


main()
