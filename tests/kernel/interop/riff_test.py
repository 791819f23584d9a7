"""RIFF reader and writer against sox, ffprobe/ffmpeg and python's wave.

The Windows side writes a tagged WAV only through the riff_ calls and
deletes the tag list in a copy; the tools must read both with the right
frames, and the tag only in the first.  Files made by the tools are read
back by the Windows side, and damaged copies of them give fixed codes.
"""
import os
import struct
import subprocess
import wave

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("riff")
FRAMES = 22050
TITLE = "Talun test tag"

NOT_RIFF, READ, NOT_FOUND, BAD = "8004E080", "8004E008", "8004E00A", "8004E083"
OK = "00000000"


def expected_signal():
    return b"".join(struct.pack("<HH", (i * 97) & 0xFFFF, (i * -53) & 0xFFFF) for i in range(FRAMES))


def chunks(path):
    """Top-level chunks of a RIFF file: (code, offset, size)."""
    data = open(path, "rb").read()
    found, pos = [], 12
    while pos + 8 <= len(data):
        code, size = struct.unpack("<4sI", data[pos:pos + 8])
        found.append((code, pos, size))
        pos += 8 + size + (size & 1)
    return found


def ffprobe_title(path):
    text, _ = tool("ffprobe", "-v", "error", "-show_entries", "format_tags=title",
                   "-of", "default=nw=1:nk=1", path)
    return text.strip()


def ffprobe_frames(path):
    text, _ = tool("ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=channels,sample_rate,duration_ts", "-of", "default=nw=1", path)
    return dict(line.split("=", 1) for line in text.split())


def sox_info(path, flag):
    text, _ = tool("sox", "--i", flag, path)
    return text.strip()


def sox_raw(path):
    return subprocess.run(["sox", path, "-t", "raw", "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True).stdout


def wave_read(path):
    with wave.open(path, "rb") as w:
        return w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes(), w.readframes(w.getnframes())


# Inputs made by the tools.
with wave.open(os.path.join(out, "in_pywave.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(struct.pack("<1234h", *range(1234)))
tool("sox", "-n", "-r", "22050", "-c", "2", "-b", "16", os.path.join(out, "in_sox.wav"),
     "synth", "0.5", "sine", "440")
ff = os.path.join(out, "in_ffmpeg.wav")
tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
     "sine=frequency=1000:sample_rate=48000:duration=0.25", "-ac", "1",
     "-metadata", "title=Interop title", ff)

# Damaged copies of the ffmpeg file (fmt at 12, LIST INFO at 36, data after).
good = open(ff, "rb").read()
layout = chunks(ff)
check([c[0] for c in layout] == [b"fmt ", b"LIST", b"data"], "ffmpeg layout: %r" % layout)
list_end = layout[1][1] + 8 + layout[1][2]


def patched(offset, value, base=good):
    b = bytearray(base)
    b[offset:offset + 4] = struct.pack("<I", value)
    return bytes(b)


# name -> (bytes, expected: file id, find data, find INFO, read data, find absent)
damaged = {
    "empty": (b"", [NOT_RIFF, NOT_RIFF, NOT_RIFF, "-", NOT_RIFF]),
    "cut6": (good[:6], [NOT_RIFF, NOT_RIFF, NOT_RIFF, "-", NOT_RIFF]),
    "cut10": (good[:10], [READ, READ, READ, "-", READ]),
    "cut30": (good[:30], [OK, READ, READ, "-", READ]),
    "cut60": (good[:60], [OK, READ, OK, "-", READ]),
    "cutdata": (good[:list_end + 16], [OK, OK, OK, READ, READ]),
    "riffsize3": (patched(4, 3), [BAD, BAD, BAD, "-", BAD]),
    "riffsize4": (patched(4, 4), [OK, NOT_FOUND, NOT_FOUND, "-", NOT_FOUND]),
    "fmt80000000": (patched(16, 0x80000000), [OK, NOT_FOUND, NOT_FOUND, "-", NOT_FOUND]),
    "fmt80000000big": (patched(16, 0x80000000, patched(4, 0xFFFFFFF0)), [OK, READ, READ, "-", READ]),
    "fmtFFFFFFFF": (patched(16, 0xFFFFFFFF, patched(4, 0xFFFFFFF0)), [OK, NOT_FOUND, NOT_FOUND, "-", NOT_FOUND]),
    "fmtodd": (patched(16, 17), [OK, NOT_FOUND, NOT_FOUND, "-", NOT_FOUND]),
    "listodd": (patched(40, layout[1][2] - 1), [OK, OK, OK, OK, NOT_FOUND]),
    "datapasteof": (patched(list_end + 4, 0x7FFFFFF0, patched(4, 0xFFFFFFF0)), [OK, OK, OK, READ, READ]),
}
for name, (data, _) in damaged.items():
    open(os.path.join(out, "bad_%s.wav" % name), "wb").write(data)

run_windows("DISABLED_RiffInterop.*", out)

# The written file.
tagged = os.path.join(out, "tagged.wav")
deleted = os.path.join(out, "deleted.wav")
signal = expected_signal()
ch, rate, width, frames, pcm = wave_read(tagged)
check((ch, rate, width, frames) == (2, 44100, 2, FRAMES), "wave: tagged params %r" % ((ch, rate, width, frames),))
check(pcm == signal, "wave: tagged samples differ")
check(ffprobe_title(tagged) == TITLE, "ffprobe: title %r" % ffprobe_title(tagged))
info = ffprobe_frames(tagged)
check(info.get("duration_ts") == str(FRAMES) and info.get("channels") == "2", "ffprobe: tagged %r" % info)
check(sox_info(tagged, "-s") == str(FRAMES), "sox: tagged samples %s" % sox_info(tagged, "-s"))
check(sox_info(tagged, "-r") == "44100" and sox_info(tagged, "-c") == "2", "sox: tagged rate/channels")
check(sox_raw(tagged) == signal, "sox: tagged samples differ")
info_chunk = [c for c in chunks(tagged) if c[0] == b"LIST"]
check(len(info_chunk) == 1, "one LIST in the written file")

# The copy without its tag list.
list_size = info_chunk[0][2]
shrink = 8 + list_size + (list_size & 1)
check(os.path.getsize(tagged) - os.path.getsize(deleted) == shrink,
      "delete shrank the file by %d, not %d" % (os.path.getsize(tagged) - os.path.getsize(deleted), shrink))
check(open(os.path.join(out, "removed.txt")).read().strip() == str(shrink), "reported removed size")
riff_size = struct.unpack("<I", open(deleted, "rb").read()[4:8])[0]
check(riff_size == os.path.getsize(deleted) - 8, "RIFF size after delete")
ch, rate, width, frames, pcm = wave_read(deleted)
check((ch, rate, width, frames) == (2, 44100, 2, FRAMES) and pcm == signal, "wave: deleted file")
check(ffprobe_title(deleted) == "", "ffprobe: title left after delete: %r" % ffprobe_title(deleted))
check(ffprobe_frames(deleted).get("duration_ts") == str(FRAMES), "ffprobe: deleted frames")
check(sox_info(deleted, "-s") == str(FRAMES) and sox_raw(deleted) == signal, "sox: deleted file")

# Files of the tools, read through the riff_ calls.
read = {}
for line in open(os.path.join(out, "read.txt")).read().splitlines():
    parts = line.split(" ", 6)
    read[parts[0]] = parts[1:]
for name in ("in_pywave.wav", "in_sox.wav", "in_ffmpeg.wav"):
    path = os.path.join(out, name)
    ch, rate, width, frames, pcm = wave_read(path)
    want = ["1", str(ch), str(rate), str(8 * width), str(frames),
            "Interop title" if name == "in_ffmpeg.wav" else "-"]
    check(read.get(name) == want, "%s read as %r, want %r" % (name, read.get(name), want))
    raw = open(os.path.join(out, name + ".raw"), "rb").read()
    check(raw == pcm, "%s: data chunk differs from wave's frames" % name)

# Damaged files: fixed codes, no hang, no crash.
got = {}
for line in open(os.path.join(out, "damaged.txt")).read().splitlines():
    parts = line.split()
    got[parts[0]] = parts[1:]
for name, (_, want) in damaged.items():
    key = "bad_%s.wav" % name
    check(got.get(key) == want, "%s: %r, want %r" % (key, got.get(key), want))

finish()
