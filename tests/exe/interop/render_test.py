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
  file 0.5 s earlier, at half gain).
Before the run, the example's mixer list is read by the project file's
layout: its bus table holds as many buses as its audio block counts (the
program's own save writes the engine's buses), each entry walked to the
table's end."""
import os
import signal
import struct
import subprocess
import uuid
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


def guid(text):
    return uuid.UUID(text).bytes_le


LIST = guid("7473696C-912F-11CF-A5D6-28DB04C10000")
MIXER = guid("220D2BE4-7FD3-11D2-8718-00C04F8EDB8A")
AUDIO_BLOCK = guid("220D2BE2-7FD3-11D2-8718-00C04F8EDB8A")
BUS_TABLE = guid("FF4AAA40-61F9-11D2-86F5-00C04F8EDB8A")


def members(b, start, end):
    """(GUID, list type or None, data start, end) of the chunks between start and end: a 16-byte GUID, a
    64-bit size that counts the 24-byte header, the data, padded to 8 bytes."""
    pos = start
    while pos + 24 <= end:
        gid, size = b[pos:pos + 16], struct.unpack_from("<Q", b, pos + 16)[0]
        if not t.check(24 <= size <= end - pos, "chunk at %d: size %d within its parent" % (pos, size)):
            return
        if gid == LIST:
            yield gid, b[pos + 24:pos + 40], pos + 40, pos + size
        else:
            yield gid, None, pos + 24, pos + size
        pos += size


def wide_text_end(b, at, end):
    """The offset after a zero-terminated UTF-16 text at `at`."""
    while at + 2 <= end:
        if b[at:at + 2] == b"\0\0":
            return at + 2
        at += 2
    t.fail("a bus name runs past the bus table")


def check_bus_table(path):
    b = open(path, "rb").read()
    audio = table = None
    for gid, kind, start, end in members(b, 40, len(b)):
        if kind == MIXER:
            for cid, _, cstart, cend in members(b, start, end):
                if cid == AUDIO_BLOCK:
                    audio = b[cstart:cend]
                elif cid == BUS_TABLE:
                    table = b[cstart:cend]
    if not t.check(audio is not None and len(audio) >= 24, "demo.tal has the mixer list's audio block"):
        return
    if not t.check(table is not None and len(table) >= 40, "demo.tal has the mixer list's bus table"):
        return
    buses = struct.unpack_from("<I", audio, 4)[0]
    size, count = struct.unpack_from("<I", table, 0)[0], struct.unpack_from("<I", table, 36)[0]
    t.check(buses >= 1, "the audio block counts %d buses" % buses)
    t.check(count == buses, "the bus table holds %d entries, the audio block counts %d buses" % (count, buses))
    t.check(40 <= size <= len(table) and not any(table[size:]), "the table's size %d fits its chunk" % size)
    # An entry: levels and three switches (28 bytes), its name and label, its number, its graph image.
    at = 40
    for i in range(count):
        at = wide_text_end(table, wide_text_end(table, at + 28, size), size)
        if at + 8 > size:
            t.fail("bus entry %d runs past the bus table" % i)
        number, image = struct.unpack_from("<II", table, at)
        t.check(number == i, "bus entry %d carries number %d" % (i, number))
        at += 8 + image
    t.check(at == size, "the %d entries end at the table's end (%d of %d bytes)" % (count, at, size))


def main():
    source = os.environ["TALUN_SOURCE_DIR"]
    check_bus_table(os.path.join(source, "examples", "demo.tal"))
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
