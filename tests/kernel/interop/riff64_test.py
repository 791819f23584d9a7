"""RIFF-64 reader and writer against sox and ffprobe/ffmpeg.

The Windows side writes a 64-bit wave file through the riff64_ calls with
the public form and chunk identifiers; sox and ffmpeg must read it with the
right frames and samples.  Files made by sox and ffmpeg are read back by
the Windows side, and damaged copies of them give fixed codes.
"""
import os
import struct
import subprocess

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("riff64")
FRAMES = 1000      # written.w64: data a multiple of 8 bytes
PAD_FRAMES = 1001  # written_pad.w64: 4 bytes of padding after the data

NOT_RIFF, READ, NOT_FOUND, BAD = "8004E080", "8004E008", "8004E00A", "8004E083"
OK = "00000000"


def expected_signal(frames):
    return b"".join(struct.pack("<HH", (i * 331) & 0xFFFF, (i * -7) & 0xFFFF) for i in range(frames))


def decoded(*cmd):
    return subprocess.run(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout


def sox_raw(path):
    return decoded("sox", "-t", "w64", path, "-t", "raw", "-")


def ffmpeg_raw(path):
    return decoded("ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-")


def ffprobe(path):
    text, _ = tool("ffprobe", "-v", "error", "-show_entries",
                   "format=format_name:stream=channels,sample_rate,duration_ts", "-of", "default=nw=1", path)
    return dict(line.split("=", 1) for line in text.split())


# Inputs made by the tools.
sx = os.path.join(out, "in_sox.w64")
tool("sox", "-n", "-r", "22050", "-c", "2", "-b", "16", sx, "synth", "0.1", "sine", "440")
tool("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
     "sine=frequency=1000:sample_rate=48000:duration=0.25", "-ac", "1", os.path.join(out, "in_ffmpeg.w64"))

# Damaged copies of the sox file: file header 40 bytes, "fmt " at 40, "data" after it.
good = open(sx, "rb").read()
fmt_stored = struct.unpack("<Q", good[56:64])[0]
data_at = 40 + ((fmt_stored + 7) & ~7)


def patched(offset, value, base=good):
    b = bytearray(base)
    b[offset:offset + 8] = struct.pack("<Q", value)
    return bytes(b)


# name -> (bytes, expected: file id, find fmt, find data, read data, find absent)
damaged = {
    "empty": (b"", [NOT_RIFF, NOT_RIFF, NOT_RIFF, "-", NOT_RIFF]),
    "cut20": (good[:20], [NOT_RIFF, NOT_RIFF, NOT_RIFF, "-", NOT_RIFF]),
    "cut30": (good[:30], [READ, READ, READ, "-", READ]),
    "cut60": (good[:60], [OK, READ, READ, "-", READ]),
    "cut70": (good[:70], [OK, OK, READ, "-", READ]),
    "cutdata": (good[:data_at + 40], [OK, OK, OK, READ, NOT_FOUND]),
    "filesize30": (patched(16, 30), [BAD, BAD, BAD, "-", BAD]),
    "filesize40": (patched(16, 40), [OK, NOT_FOUND, NOT_FOUND, "-", NOT_FOUND]),
    "fmtstored0": (patched(56, 0), [OK, BAD, BAD, "-", BAD]),
    "fmtstored23": (patched(56, 23), [OK, BAD, BAD, "-", BAD]),
    "datastored8": (patched(data_at + 16, 8), [OK, OK, BAD, "-", BAD]),
    "datahuge": (patched(data_at + 16, 1 << 63), [OK, OK, OK, READ, NOT_FOUND]),
    "datahugebig": (patched(data_at + 16, 1 << 62, patched(16, 1 << 63)), [OK, OK, OK, READ, READ]),
    "fmtpastbudget": (patched(56, 1 << 40), [OK, OK, NOT_FOUND, "-", NOT_FOUND]),
}
for name, (data, _) in damaged.items():
    open(os.path.join(out, "bad_%s.w64" % name), "wb").write(data)

run_windows("DISABLED_Riff64Interop.*", out)

# The written files.
for name, frames in (("written.w64", FRAMES), ("written_pad.w64", PAD_FRAMES)):
    written = os.path.join(out, name)
    signal = expected_signal(frames)
    raw = open(written, "rb").read()
    check(raw[:4] == b"riff" and struct.unpack("<Q", raw[16:24])[0] == len(raw), "%s: file header size" % name)
    data_stored = struct.unpack("<Q", raw[80 + 16:80 + 24])[0]
    check(data_stored == 24 + 4 * frames, "%s: data chunk stores %d" % (name, data_stored))
    info = ffprobe(written)
    check(info.get("format_name") == "w64", "%s: ffprobe format %r" % (name, info))
    check(info.get("channels") == "2" and info.get("sample_rate") == "44100", "%s: ffprobe stream %r" % (name, info))
    check(ffmpeg_raw(written) == signal, "%s: ffmpeg samples differ" % name)
    text, _ = tool("sox", "--i", "-c", written)
    check(text.strip() == "2", "%s: sox channels %s" % (name, text.strip()))
    pcm = sox_raw(written)
    if frames * 4 % 8 == 0:
        text, _ = tool("sox", "--i", "-s", written)
        check(text.strip() == str(frames), "%s: sox frames %s" % (name, text.strip()))
        check(pcm == signal, "%s: sox samples differ" % name)
    else:
        # sox takes the zero padding after an unaligned data chunk as one
        # more frame of silence; the frames written are all there.
        check(pcm[:len(signal)] == signal and pcm[len(signal):] in (b"", b"\0" * 4),
              "%s: sox samples differ" % name)

# Files of the tools, read through the riff64_ calls.
read = {}
for line in open(os.path.join(out, "read.txt")).read().splitlines():
    parts = line.split()
    read[parts[0]] = parts[1:]
for name, ch, rate in (("in_sox.w64", 2, 22050), ("in_ffmpeg.w64", 1, 48000)):
    path = os.path.join(out, name)
    pcm = sox_raw(path)
    frames = len(pcm) // (2 * ch)
    want = ["1", str(ch), str(rate), "16", str(frames)]
    check(read.get(name) == want, "%s read as %r, want %r" % (name, read.get(name), want))
    check(open(os.path.join(out, name + ".raw"), "rb").read() == pcm, "%s: data differs from sox's" % name)

got = {}
for line in open(os.path.join(out, "damaged.txt")).read().splitlines():
    parts = line.split()
    got[parts[0]] = parts[1:]
for name, (_, want) in damaged.items():
    key = "bad_%s.w64" % name
    check(got.get(key) == want, "%s: %r, want %r" % (key, got.get(key), want))

finish()
