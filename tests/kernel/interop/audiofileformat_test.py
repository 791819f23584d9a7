"""WAVE and AIFF header reader against files made by sox and python.

Every file the tools make is read on the Windows side; its tag, channels,
rate, width, block alignment and frame count must agree with soxi and the
data offset with a chunk walk of our own.  AIFC files are refused.
"""
import os
import struct
import wave

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("audiofileformat")


def sox(name, *args):
    tool("sox", "-n", *args, os.path.join(out, name), "synth", "0.1234", "sine", "440")


# name -> (expected tag, bits, sox args)
made = {
    "in_s16_stereo.wav": (1, 16, ["-r", "44100", "-c", "2", "-b", "16"]),
    "in_u8_mono.wav": (1, 8, ["-r", "8000", "-c", "1", "-b", "8"]),
    "in_s24_stereo.wav": (1, 24, ["-r", "48000", "-c", "2", "-b", "24"]),
    "in_s32_mono.wav": (1, 32, ["-r", "22050", "-c", "1", "-b", "32"]),
    "in_f32_stereo.wav": (3, 32, ["-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32"]),
    "in_s16_6ch.wav": (1, 16, ["-r", "44100", "-c", "6", "-b", "16"]),
    "in_aiff_s16.aiff": (0xFE02, 16, ["-r", "44100", "-c", "2", "-b", "16"]),
    "in_aiff_s8.aiff": (0xFE01, 8, ["-r", "11025", "-c", "1", "-b", "8"]),
    "in_aiff_s24.aiff": (0xFE02, 24, ["-r", "96000", "-c", "2", "-b", "24"]),
}
for name, (_, _, args) in made.items():
    sox(name, *args)
# The case from the header's description: 3 s of stereo 16-bit at 44.1 kHz.
tool("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", os.path.join(out, "in_t.aiff"), "synth", "3", "sine", "440")
made["in_t.aiff"] = (0xFE02, 16, None)
tool("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-t", "aifc", os.path.join(out, "in_c.aifc"),
     "synth", "0.1", "sine", "440")

# python's wave, odd length, then extra chunks before and after the data.
pw = os.path.join(out, "in_pywave.wav")
with wave.open(pw, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(16000)
    w.writeframes(struct.pack("<777h", *range(777)))
made["in_pywave.wav"] = (1, 16, None)
raw = open(pw, "rb").read()
extra = raw[:36] + b"LIST" + struct.pack("<I", 9) + b"INFOabcde\0" + raw[36:] + b"junk" + struct.pack("<I", 3) + b"xyz\0"
extra = extra[:4] + struct.pack("<I", len(extra) - 8) + extra[8:]
open(os.path.join(out, "in_extra.wav"), "wb").write(extra)
made["in_extra.wav"] = (1, 16, None)


def data_offset(path):
    """Offset of the first frame by a chunk walk: RIFF "data" or AIFF "SSND"."""
    b = open(path, "rb").read()
    if b[:4] == b"RIFF":
        pos = 12
        while pos + 8 <= len(b):
            code, size = struct.unpack("<4sI", b[pos:pos + 8])
            if code == b"data":
                return pos + 8
            pos += 8 + size + (size & 1)
    else:
        pos = 12
        while pos + 8 <= len(b):
            code, size = struct.unpack(">4sI", b[pos:pos + 8])
            if code == b"SSND":
                return pos + 16 + struct.unpack(">I", b[pos + 8:pos + 12])[0]
            pos += 8 + size + (size & 1)
    return None


run_windows("DISABLED_AudioFileFormatInterop.*", out)

got = {}
for line in open(os.path.join(out, "read.txt")).read().splitlines():
    parts = line.split()
    got[parts[0]] = parts[1:]

for name, (tag, bits, _) in made.items():
    path = os.path.join(out, name)
    g = got.get(name)
    if not check(g is not None and g[0] != "null", "%s: not read (%r)" % (name, g)):
        continue
    t, ch, rate, width, align, frames, offset = [int(x) for x in g]
    soxi = lambda flag: tool("soxi", flag, path)[0].strip()
    check(t == tag, "%s: tag %#x, want %#x" % (name, t, tag))
    check(ch == int(soxi("-c")), "%s: channels %d, soxi %s" % (name, ch, soxi("-c")))
    check(rate == int(soxi("-r")), "%s: rate %d, soxi %s" % (name, rate, soxi("-r")))
    check(width == bits, "%s: bits %d, want %d" % (name, width, bits))
    check(align == ch * bits // 8, "%s: align %d" % (name, align))
    check(frames == int(soxi("-s")), "%s: frames %d, soxi %s" % (name, frames, soxi("-s")))
    check(offset == data_offset(path), "%s: offset %d, walk %r" % (name, offset, data_offset(path)))
    if name.endswith(".wav") and bits == 16 and ch <= 2:
        with wave.open(path, "rb") as w:
            check(frames == w.getnframes(), "%s: frames %d, wave %d" % (name, frames, w.getnframes()))

t = got.get("in_t.aiff")
check(t is not None and t[0] == str(0xFE02) and t[4] == "4", "t.aiff: %r" % (t,))
check(got.get("in_c.aifc") == ["null"], "AIFC must be refused: %r" % (got.get("in_c.aifc"),))

finish()
