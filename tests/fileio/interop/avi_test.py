"""AVI files through the Video for Windows filter.

Reads: AVIs made by ffmpeg (rawvideo, msvideo1; pcm, adpcm_ms,
adpcm_ima_wav) and an 8-bit RLE AVI made here (ffmpeg has no RLE encoder,
it is the judge of its decode) must give frames and PCM equal to ffmpeg's
decode; an AVI whose video codec is not installed opens with 0x0004E006
and its audio still reads.  Damaged RLE AVIs: frames whose codes run past
the row, jump out of the frame or end inside an absolute run give a read
error at that frame after the intact ones (the system's decoder is never
given them); a header that claims more frames than the index holds (also by a
first frame past 0 with the whole length), and an index cut inside an
entry, are refused at open.
Writes: uncompressed video with PCM and with IMA ADPCM audio; ffprobe
must find the streams, frame rate, frame count and sample count, and
ffmpeg's decode must equal the sources (IMA within the codec's error).  Markers written at close and written at once (twice) must
parse as one "cue " chunk and one "adtl" list with the right samples.
"""
import os
import struct
import subprocess

import numpy as np

from talun_interop import check, finish, run_windows, scratch_dir, tool

out = scratch_dir("avi")
P = lambda name: os.path.join(out, name)


def ff(*args):
    tool("ffmpeg", "-v", "error", "-y", *args)


def decode(path, *args):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, *args, "-"],
                          stdout=subprocess.PIPE, check=True).stdout


VIDEO = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1.5"]
SINE = lambda rate, ch: ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=%d:duration=1.5" % rate,
                         "-ac", str(ch)]
ff(*VIDEO, *SINE(22050, 2), "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", P("in_raw.avi"))
ff(*VIDEO, *SINE(11025, 1), "-c:v", "msvideo1", "-c:a", "adpcm_ms", P("in_cram.avi"))
ff(*VIDEO, *SINE(22050, 2), "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "adpcm_ima_wav", P("in_ima.avi"))
ff(*VIDEO, *SINE(8000, 1), "-c:v", "ffv1", "-c:a", "pcm_s16le", P("in_nocodec.avi"))


def rle8_avi(path, frames, w, h, palette, fps, damage=None, length=None, index_cut=0, start=0):
    """A video-only AVI of RLE8 key frames (runs of up to 255 per row);
    damage(chunks) may change the coded frames, length the header's frame
    count, index_cut the bytes cut from the end of the index, start the
    header's first frame."""
    chunks = []
    for f in frames:
        enc = bytearray()
        for row in f[::-1]:
            x = 0
            while x < w:
                n = 1
                while x + n < w and n < 255 and row[x + n] == row[x]:
                    n += 1
                enc += bytes((n, row[x]))
                x += n
            enc += b"\0\0"
        enc[-2:] = b"\0\1"
        chunks.append(bytes(enc))
    if damage:
        chunks = damage(chunks)

    def chunk(cid, data):
        return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")

    def lst(kind, data):
        return chunk(b"LIST", kind + data)

    bih = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, max(map(len, chunks)), 0, 0, 256, 256)
    bih += bytes(b for c in palette for b in (c[2], c[1], c[0], 0))
    avih = struct.pack("<14I", int(1e6 / fps), 0, 0, 0x10, len(frames), 0, 1, 0, w, h, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"mrle", 0, 0, 0, 0, 1, fps, start, length or len(frames),
                       max(map(len, chunks)), 0xFFFFFFFF, 0, 0, 0, w, h)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", bih)))
    movi, idx, offset = b"", b"", 4
    for c in chunks:
        idx += struct.pack("<4sIII", b"00dc", 0x10, offset, len(c))
        piece = chunk(b"00dc", c)
        movi += piece
        offset += len(piece)
    body = b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", idx[:len(idx) - index_cut])
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


rng = np.random.default_rng(5)
pal = [(i * 37 % 256, i * 91 % 256, i * 13 % 256) for i in range(256)]
rle_frames = []
for k in range(8):
    f = np.zeros((40, 56), np.uint8)
    for _ in range(12):
        y, x, hh, ww = rng.integers(0, 40), rng.integers(0, 56), rng.integers(1, 20), rng.integers(1, 40)
        f[y:y + hh, x:x + ww] = rng.integers(0, 256)
    f[k * 4:k * 4 + 3, :] = k * 30 + 1
    rle_frames.append(f)
rle8_avi(P("in_rle8.avi"), rle_frames, 56, 40, pal, 8)


def damage_frame(codes):
    return lambda chunks: chunks[:2] + [codes(chunks[2])] + chunks[3:]


# Frame 2 damaged: a run of 200 past the 56-pixel row, a jump 200 pixels
# right, an absolute run of 60 pixels with 4 bytes left.
RLE_DAMAGED = {
    "in_rlebad_run.avi": damage_frame(lambda c: bytes((200, 7)) + c),
    "in_rlebad_jump.avi": damage_frame(lambda c: bytes((0, 2, 200, 0)) + c),
    "in_rlebad_absolute.avi": damage_frame(lambda c: c[:-2] + bytes((0, 60, 1, 2, 3, 4))),
}
for name, damage in RLE_DAMAGED.items():
    rle8_avi(P(name), rle_frames, 56, 40, pal, 8, damage=damage)
rle8_avi(P("in_rlebad_length.avi"), rle_frames, 56, 40, pal, 8, length=9)
rle8_avi(P("in_rlebad_index.avi"), rle_frames, 56, 40, pal, 8, index_cut=1)
rle8_avi(P("in_rlebad_start.avi"), rle_frames, 56, 40, pal, 8, start=3)

run_windows("DISABLED_AviInterop.*", out)

report = {}
for line in open(P("read_report.txt")).read().split("\n"):
    parts = line.split()
    if len(parts) == 3:
        report[parts[0]] = {"open": parts[1], "count": int(parts[2])}
    elif len(parts) == 6:
        report[parts[0]][int(parts[1])] = {"kind": int(parts[2]), "opened": parts[3], "read": parts[4],
                                           "length": int(parts[5])}


def frames_rgb(name, i):
    """The frames the library delivered, as rgb24 top-down arrays; and
    whether they are 16-bit (5 bits per channel)."""
    fmt = open(P("%s.%d.fmt" % (name, i)), "rb").read()
    size, w, h, planes, bits, comp = struct.unpack("<IiiHHI", fmt[:20])
    check(comp == 0, "%s: delivered compression %d" % (name, comp))
    colours = np.frombuffer(fmt[size:], np.uint8).reshape(-1, 4)
    data = open(P("%s.%d.dat" % (name, i)), "rb").read()
    ah = abs(h)
    stride = (w * bits + 31) // 32 * 4
    n = len(data) // (stride * ah)
    rows = np.frombuffer(data[:n * stride * ah], np.uint8).reshape(n, ah, stride)
    if h > 0:
        rows = rows[:, ::-1]
    if bits == 24:
        rgb = rows[:, :, :w * 3].reshape(n, ah, w, 3)[..., ::-1]
    elif bits == 8:
        rgb = colours[rows[:, :, :w]][..., 2::-1]
    elif bits == 16:
        px = rows[:, :, :w * 2].copy().view("<u2")
        rgb = np.stack([(px >> 10) & 31, (px >> 5) & 31, px & 31], axis=-1).astype(np.uint8) << 3
    elif bits == 32:
        rgb = rows[:, :, :w * 4].reshape(n, ah, w, 4)[..., 2::-1]
    else:
        check(False, "%s: %d bits per pixel delivered" % (name, bits))
        return None, False
    return np.ascontiguousarray(rgb), bits == 16


def ffmpeg_rgb(path, w, h):
    return np.frombuffer(decode(path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "rgb24"),
                         np.uint8).reshape(-1, h, w, 3)


def ffmpeg_s16(path):
    return np.frombuffer(decode(path, "-map", "0:a", "-f", "s16le"), np.int16)


for name, w, h, five_bit, audio_tol in (("in_raw.avi", 64, 48, False, 0), ("in_cram.avi", 64, 48, True, 64),
                                         ("in_ima.avi", 64, 48, False, 64), ("in_rle8.avi", 56, 40, False, None)):
    r = report.get(name)
    if not check(r is not None and r["open"] == "00000000", "%s: open %r" % (name, r)):
        continue
    got, sixteen = frames_rgb(name, 0)
    ref = ffmpeg_rgb(P(name), w, h)
    if got is not None:
        if five_bit or sixteen:
            got, ref = got >> 3, ref >> 3
        check(got.shape == ref.shape, "%s: %r frames delivered, ffmpeg %r" % (name, got.shape, ref.shape))
        if got.shape == ref.shape:
            diff = np.abs(got.astype(int) - ref.astype(int))
            check(diff.max() == 0, "%s: frames differ by up to %d (%d pixels)" %
                  (name, diff.max(), int((diff.max(axis=-1) > 0).sum())))
    if audio_tol is None:
        continue
    pcm = np.frombuffer(open(P("%s.1.dat" % name), "rb").read(), np.int16)
    ref = ffmpeg_s16(P(name))
    check(abs(len(pcm) - len(ref)) <= 2048 and r[1]["read"] == "00000000",
          "%s: %d samples delivered (%s), ffmpeg %d" % (name, len(pcm), r[1]["read"], len(ref)))
    n = min(len(pcm), len(ref))
    diff = np.abs(pcm[:n].astype(int) - ref[:n].astype(int)).max() if n else 99999
    check(n > 0 and diff <= audio_tol, "%s: audio differs by up to %d" % (name, diff))

intact = ffmpeg_rgb(P("in_rle8.avi"), 56, 40)
for name in RLE_DAMAGED:
    r = report.get(name)
    if not check(r is not None and r["open"] == "00000000" and 0 in r, "%s: open %r" % (name, r)):
        continue
    check(r[0]["opened"] == "00000000" and r[0]["read"] == "8004e008",
          "%s: frame 2 gives a read error (%s, %s)" % (name, r[0]["opened"], r[0]["read"]))
    got, _ = frames_rgb(name, 0)
    check(got is not None and got.shape[0] == 2 and np.array_equal(got, intact[:2]),
          "%s: the two intact frames before it are delivered as ffmpeg decodes them (%r)" %
          (name, None if got is None else got.shape))
for name in ("in_rlebad_length.avi", "in_rlebad_index.avi", "in_rlebad_start.avi"):
    r = report.get(name)
    check(r is not None and r["open"] == "8004e008" and r["count"] == 0, "%s: refused at open: %r" % (name, r))

r = report.get("in_nocodec.avi")
if check(r is not None, "in_nocodec.avi was not read"):
    check(r["open"] == "0004e006", "in_nocodec.avi: open %s, not 0x0004E006" % r["open"])
    check(r[0]["opened"] == "8004e008", "in_nocodec.avi: its video stream opened with %s" % r[0]["opened"])
    pcm = np.frombuffer(open(P("in_nocodec.avi.1.dat"), "rb").read(), np.int16)
    ref = ffmpeg_s16(P("in_nocodec.avi"))
    check(len(pcm) == len(ref) and np.array_equal(pcm, ref), "in_nocodec.avi: audio %d of %d samples, not equal" %
          (len(pcm), len(ref)))


def probe(path):
    text = tool("ffprobe", "-v", "error", "-count_frames", "-show_entries",
                "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,channels,sample_rate",
                "-of", "compact=p=0:nk=0", path)[0]
    streams = []
    for line in text.strip().split("\n"):
        streams.append(dict(kv.split("=", 1) for kv in line.split("|")))
    return streams


def rate(text):
    a, b = text.split("/")
    return float(a) / float(b)


for name, w, h, fps, nframes, codec, ch, sr in (("out_pcm.avi", 48, 32, 12.5, 25, "pcm_s16le", 2, 22050),
                                                 ("out_ima.avi", 32, 32, 10.0, 20, "adpcm_ima_wav", 1, 11025)):
    s = probe(P(name))
    v = [x for x in s if x.get("codec_type") == "video"]
    a = [x for x in s if x.get("codec_type") == "audio"]
    if not check(len(v) == 1 and len(a) == 1, "%s: streams %r" % (name, s)):
        continue
    v, a = v[0], a[0]
    check(v["codec_name"] == "rawvideo" and v["width"] == str(w) and v["height"] == str(h) and
          abs(rate(v["r_frame_rate"]) - fps) < 1e-3 and v["nb_read_frames"] == str(nframes),
          "%s: video %r" % (name, v))
    check(a["codec_name"] == codec and a["channels"] == str(ch) and a["sample_rate"] == str(sr),
          "%s: audio %r" % (name, a))
    src = np.frombuffer(open(P(name.replace(".avi", ".video")), "rb").read(), np.uint8).reshape(nframes, h, w, 3)
    got = np.frombuffer(decode(P(name), "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "bgr24"), np.uint8)
    check(got.size == src.size and np.array_equal(got.reshape(src.shape), src[:, ::-1]),
          "%s: ffmpeg's frames differ from the source (%d of %d bytes)" % (name, got.size, src.size))
    want = np.frombuffer(open(P(name.replace(".avi", ".audio")), "rb").read(), np.int16)
    dec = ffmpeg_s16(P(name))
    if codec == "pcm_s16le":
        check(np.array_equal(dec, want), "%s: %d samples decoded, %d written, not equal" % (name, len(dec), len(want)))
    else:
        check(len(want) <= len(dec) <= len(want) + 505, "%s: %d samples decoded for %d" % (name, len(dec), len(want)))
        n = min(len(dec), len(want))
        err = np.sqrt(np.mean((dec[:n].astype(float) - want[:n]) ** 2)) / 32768
        check(err < 0.02, "%s: %.4f rms from the source" % (name, err))



def cue_parse(path):
    """The top-level chunks' ids, and the cue points {id: sample} with the
    labels {id: text} and region lengths {id: samples} of the file."""
    data = open(path, "rb").read()
    riff_size = struct.unpack("<I", data[4:8])[0]
    ids, points, labels, lengths = [], {}, {}, {}
    pos = 12
    while pos + 8 <= 8 + riff_size:
        cid, size = struct.unpack("<4sI", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        ids.append(cid if cid != b"LIST" else b"LIST/" + body[:4])
        if cid == b"cue ":
            n = struct.unpack("<I", body[:4])[0]
            check(size == 4 + 24 * n, "%s: cue chunk of %d bytes for %d points" % (path, size, n))
            for i in range(n):
                ident, position, chunk, _, _, offset = struct.unpack("<II4sIII", body[4 + 24 * i:28 + 24 * i])
                check(chunk == b"data" and position == offset, "%s: cue point %d" % (path, ident))
                points[ident] = offset
        elif cid == b"LIST" and body[:4] == b"adtl":
            at = 4
            while at + 8 <= len(body):
                sid, ssize = struct.unpack("<4sI", body[at:at + 8])
                sub = body[at + 8:at + 8 + ssize]
                if sid == b"labl":
                    labels[struct.unpack("<I", sub[:4])[0]] = sub[4:].rstrip(b"\0").decode()
                elif sid == b"ltxt":
                    ident, length, purpose = struct.unpack("<II4s", sub[:12])
                    check(purpose == b"rgn " and ssize == 20, "%s: ltxt %r" % (path, sub))
                    lengths[ident] = length
                at += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)
    check(pos == 8 + riff_size, "%s: the chunks end at %d, the RIFF form at %d" % (path, pos, 8 + riff_size))
    return ids, points, labels, lengths


for name, want in (("out_pcm.avi", ({1: 22050, 2: 11025}, {1: "Start of song", 2: "Intro"}, {2: 4410})),
                   ("out_now.avi", ({1: 4410, 2: 6615}, {1: "abc", 2: "zone"}, {2: 2205}))):
    ids, points, labels, lengths = cue_parse(P(name))
    check(ids.count(b"cue ") == 1 and ids.count(b"LIST/adtl") == 1, "%s: chunks %r" % (name, ids))
    check((points, labels, lengths) == want, "%s: markers %r, wanted %r" % (name, (points, labels, lengths), want))
    check(len(probe(P(name))) == 2, "%s: ffprobe no longer reads both streams" % name)

finish()
