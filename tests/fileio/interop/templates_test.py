"""Render templates as the tools see them.

A stored template: wine's reg shows its REG_SZ value under the format's key
and the save folder as "DefLocation"; the ".yqt" file it names is parsed
here by its byte layout (548, version, UTF-16 texts, the audio part).
Files made from every built-in template of the WAV and AIFF types: python's
wave and aifc, soxi and ffprobe must see the template's format, and the
samples must be the source's.
"""
import aifc
import json
import os
import struct
import subprocess
import wave
import warnings

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

warnings.simplefilter("ignore", DeprecationWarning)
out = scratch_dir("templates")
P = lambda name: os.path.join(out, name)
WINE = os.environ.get("TALUN_WINE", "wine")
KEY = r"HKCU\Software\File Filters\Templates"
WAV_ID = "{80A33477-DD7A-11D2-8761-00C04F8EF35F}"


def reg(*args):
    proc = subprocess.run([WINE, "reg"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, timeout=120)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


reg("delete", KEY, "/f")
rng = np.random.default_rng(3)
FRAMES = 2205
for ch in (1, 2):
    v = rng.integers(-32768, 32767, FRAMES * ch, dtype=np.int64, endpoint=True).astype("<i2")
    open(P("src_%d.raw" % ch), "wb").write(v.tobytes())

run_windows("DISABLED_TemplateInterop.*", out)

# The stored template.
rc, text = reg("query", KEY + "\\" + WAV_ID)
lines = [line for line in text.splitlines() if "REG_SZ" in line]
check(rc == 0 and len(lines) == 1, "reg query of the WAV templates: %r" % text)
name, path = (lines[0].split("    REG_SZ    ") + [""])[:2] if lines else ("", "")
name, path = name.strip(), path.strip()
expect = open(P("template.txt")).read().split("\n")
check(name == expect[0], "value name %r" % name)
unix = path.replace("Z:", "", 1).replace("\\", "/")
check(os.path.dirname(unix) == os.path.join(out, "store", WAV_ID) and
      os.path.basename(unix) == "Interop_ stereo 48k.yqt", "the file %r" % path)
rc, text = reg("query", KEY, "/v", "DefLocation")
check(rc == 0 and "REG_EXPAND_SZ" in text and text.rstrip().endswith("store"), "DefLocation: %r" % text)
data = open(unix, "rb").read() if os.path.exists(unix) else b""
check(len(data) > 1024, "the .yqt holds %d bytes" % len(data))
if len(data) > 1120:
    size, version = struct.unpack_from("<II", data, 0)
    check((size, version) == (548, 0x10000), "size and version %r" % ((size, version),))
    tname = data[8:528].decode("utf-16-le").split("\0")[0]
    tdesc = data[528:1048].decode("utf-16-le").split("\0")[0]
    check(tname == expect[0] and tdesc == expect[1], "texts %r %r" % (tname, tdesc))
    has_audio, = struct.unpack_from("<I", data, 1048)
    tag, ch, rate, avg, align, bits, cb = struct.unpack_from("<HHIIHHH", data, 1052)
    outputs, n = struct.unpack_from("<II", data, 1070)
    full = struct.unpack_from("<HHIIHH", data, 1078)
    params = list(data[1078 + n:1110 + n])
    m, = struct.unpack_from("<I", data, 1110 + n)
    extra = data[1114 + n:1114 + n + m]
    video, = struct.unpack_from("<I", data, 1114 + n + m)
    check(has_audio == 1 and (tag, ch, rate, avg, align, bits) == (1, 2, 48000, 192000, 4, 16),
          "format header %r" % ((tag, ch, rate, avg, align, bits),))
    check(outputs == int(expect[2]) and n == 16 and full == (1, 2, 48000, 192000, 4, 16),
          "outputs %d, full format %d bytes %r" % (outputs, n, full))
    check(params == [int(x) for x in expect[3].split(",")], "params block %r" % params)
    check(extra == b"abc" and video == 0 and len(data) == 1118 + n + m, "extra %r, video %d, %d bytes"
          % (extra, video, len(data)))
reg("delete", KEY, "/f")

# Files made from the built-in templates ("Project Default" is stereo 44.1 kHz).
WANT = {"wav": [(2, 44100), (1, 44100), (2, 44100), (1, 44100), (2, 44100)],
        "aif": [(2, 44100), (2, 44100), (2, 48000)]}
src = {ch: np.frombuffer(open(P("src_%d.raw" % ch), "rb").read(), "<i2") for ch in (1, 2)}
for ext, formats in WANT.items():
    for i, (ch, rate) in enumerate(formats):
        path = P("tmpl_%s_%d.%s" % (ext, i, ext))
        if not check(os.path.exists(path), "%s was not written" % path):
            continue
        if ext == "wav":
            with wave.open(path, "rb") as w:
                got = (w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())
                samples = np.frombuffer(w.readframes(w.getnframes()), "<i2")
        else:
            with aifc.open(path, "rb") as a:
                got = (a.getnchannels(), a.getframerate(), a.getsampwidth(), a.getnframes())
                samples = np.frombuffer(a.readframes(a.getnframes()), ">i2")
        check(got == (ch, rate, 2, FRAMES), "%s: %r" % (path, got))
        check(np.array_equal(samples.astype(int), src[ch].astype(int)), "%s: samples differ" % path)
        soxi = [tool("soxi", f, path)[0].strip() for f in ("-c", "-r", "-b", "-s")]
        check(soxi == [str(ch), str(rate), "16", str(FRAMES)], "%s: soxi %r" % (path, soxi))
        probe = json.loads(tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)[0])["streams"][0]
        codec = "pcm_s16le" if ext == "wav" else "pcm_s16be"
        check(probe["codec_name"] == codec and int(probe["channels"]) == ch and int(probe["sample_rate"]) == rate,
              "%s: ffprobe %s %s %s" % (path, probe["codec_name"], probe["channels"], probe["sample_rate"]))

finish()
