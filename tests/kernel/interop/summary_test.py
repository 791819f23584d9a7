"""Summary information against ffprobe, sox and a parse of our own.

The Windows side writes a WAV whose "LIST" "INFO" comes from the summary
list, and the list's stream form.  ffprobe must show the tags, sox and
python's wave must still read the audio, and the stream form must hold the
texts as UTF-16 with their sizes.
"""
import os
import struct
import wave

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("summary")
run_windows("DISABLED_SummaryInterop.*", out)
wav = os.path.join(out, "tagged.wav")

text, _ = tool("ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", wav)
tags = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
tags = {k.lower().replace("tag:", ""): v for k, v in tags.items()}
check(tags.get("title") == "Summary title", "ffprobe title: %r" % tags)
check(tags.get("artist") == "Ensemble Norrvik", "ffprobe artist: %r" % tags)
check(tags.get("date") == "2024-05-06", "ffprobe date: %r" % tags)

with wave.open(wav, "rb") as w:
    check((w.getnchannels(), w.getframerate(), w.getnframes()) == (1, 8000, 800), "wave params")
    check(w.readframes(800) == struct.pack("<800h", *[(i * 40) for i in range(800)]), "wave samples")
check(tool("soxi", "-s", wav)[0].strip() == "800", "soxi frames")

# The INFO list: one chunk per item with text, each terminated and padded.
b = open(wav, "rb").read()
pos = b.index(b"LISTINFO"[:4])
size = struct.unpack("<I", b[pos + 4:pos + 8])[0]
check(b[pos + 8:pos + 12] == b"INFO", "list type")
body, p, items = b[pos + 12:pos + 8 + size], 0, []
while p + 8 <= len(body):
    code, n = struct.unpack("<4sI", body[p:p + 8])
    items.append((code, body[p + 8:p + 8 + n]))
    p += 8 + n + (n & 1)
check(p == len(body), "list body ends with its last chunk")
check(items == [(b"INAM", b"Summary title\0"), (b"IART", b"Ensemble Norrvik\0"), (b"ICRD", b"2024-05-06\0")],
      "INFO items %r" % items)

s = open(os.path.join(out, "summary.stream"), "rb").read()
hsize, count = struct.unpack("<II", s[:8])
check((hsize, count) == (8, 4), "stream header %r" % ((hsize, count),))
p, got = 8, []
for _ in range(count):
    code, n = struct.unpack("<4sI", s[p:p + 8])
    got.append((code, s[p + 8:p + 8 + n].decode("utf-16-le") if n else None))
    p += 8 + n
check(p == len(s), "stream ends with its last item")
check(got == [(b"INAM", "Summary title\0"), (b"IART", "Ensemble Norrvik\0"), (b"ICMT", None),
              (b"ICRD", "2024-05-06\0")], "stream items %r" % got)
finish()
