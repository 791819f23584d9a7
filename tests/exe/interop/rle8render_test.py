"""An RLE8 clip with PCM sound, opened and rendered to AVI and WAV by talun.exe
in batch, judged with ffprobe, ffmpeg and numpy.

ffmpeg here decodes RLE8 but has no encoder for it, so the clip is written
by this script: ffmpeg's testsrc (320 x 240, 25 fps, 2 s) quantised to a
3-3-2 palette, each row coded as runs (bottom-up, end-of-line and
end-of-bitmap codes), in an AVI with an index, beside ffmpeg's 440 Hz sine
as 16-bit stereo PCM.  The clip is first checked to decode in ffmpeg to the
quantised frames exactly, so that the judge of the render is ffmpeg's
decode and not this script's coder.  The render to AVI must hold 50 frames
of 320 x 240 at 25 fps, each within 12 of ffmpeg's decode of the clip; the
render to WAV 2 s of the clip's tone."""
import os
import struct
import subprocess

import numpy as np

import talun_interop as t
from talun_media import decoded_frames, wav_tone
from talun_program import forgetting_last_project

W, H, FPS, FRAMES = 320, 240, 25, 50
RATE = 44100


def palette():
    """256 colours: 3 bits of red, 3 of green, 2 of blue."""
    i = np.arange(256)
    r = ((i >> 5) & 7) * 255 // 7
    g = ((i >> 2) & 7) * 255 // 7
    b = (i & 3) * 255 // 3
    return np.stack([r, g, b], axis=-1).astype(np.uint8)


def quantise(rgb):
    """(frames, h, w, 3) uint8 -> palette indices, nearest in each channel."""
    r = (rgb[..., 0].astype(np.int32) * 7 + 127) // 255
    g = (rgb[..., 1].astype(np.int32) * 7 + 127) // 255
    b = (rgb[..., 2].astype(np.int32) * 3 + 127) // 255
    return (r << 5 | g << 2 | b).astype(np.uint8)


def rle8(indices):
    """One frame of palette indices (h, w) as RLE8 runs, bottom row first."""
    out = bytearray()
    for row in indices[::-1]:
        x = 0
        while x < len(row):
            value, n = row[x], 1
            while x + n < len(row) and n < 255 and row[x + n] == value:
                n += 1
            out += bytes((n, int(value)))
            x += n
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def chunk(fourcc, body):
    return fourcc + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def riff_list(kind, fourcc, body):
    return kind + struct.pack("<I", len(body) + 4) + fourcc + body


def write_avi(path, frames, sound):
    """frames: list of RLE8 frames; sound: int16 (n, 2), one second's share
    per video frame interleaved with the frames."""
    per_frame = RATE // FPS
    pal = b"".join(bytes((int(b), int(g), int(r), 0)) for r, g, b in palette())
    biggest = max(len(f) for f in frames)
    avih = struct.pack("<14I", 1000000 // FPS, 0, 0, 0x10, len(frames), 0, 2, biggest, W, H, 0, 0, 0, 0)
    vstrh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"mrle", 0, 0, 0, 0, 1, FPS, 0, len(frames), biggest,
                        0xFFFFFFFF, 0, 0, 0, W, H)
    vstrf = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 1, biggest, 0, 0, 256, 0) + pal
    astrh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 4, RATE * 4, 0, len(sound),
                        per_frame * 4, 0xFFFFFFFF, 4, 0, 0, 0, 0)
    astrf = struct.pack("<HHIIHHH", 1, 2, RATE, RATE * 4, 4, 16, 0)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih)
                     + riff_list(b"LIST", b"strl", chunk(b"strh", vstrh) + chunk(b"strf", vstrf))
                     + riff_list(b"LIST", b"strl", chunk(b"strh", astrh) + chunk(b"strf", astrf)))
    movi, index = bytearray(), bytearray()
    for n, frame in enumerate(frames):
        for fourcc, body in ((b"00dc", frame), (b"01wb", sound[n * per_frame:(n + 1) * per_frame].tobytes())):
            index += struct.pack("<4sIII", fourcc, 0x10, 4 + len(movi), len(body))
            movi += chunk(fourcc, body)
    data = hdrl + riff_list(b"LIST", b"movi", bytes(movi)) + chunk(b"idx1", bytes(index))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(data) + 4) + b"AVI " + data)


def source_frames():
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                          "testsrc=size=%dx%d:rate=%d:duration=%d" % (W, H, FPS, FRAMES // FPS),
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, H, W, 3)


def source_sound():
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=%d:sample_rate=%d" % (FRAMES // FPS, RATE),
                          "-ac", "2", "-f", "s16le", "-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    return np.frombuffer(raw, "<i2").reshape(-1, 2)


def probe(path):
    text = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0", path],
                          stdout=subprocess.PIPE, timeout=60).stdout.decode()
    return text.strip().split(",")


def run():
    out = t.scratch_dir("rle8render")
    clip = os.path.join(out, "rle8.avi")
    indices = quantise(source_frames())
    write_avi(clip, [rle8(f) for f in indices], source_sound())
    want = decoded_frames(clip, (W, H))
    if not t.check(want is not None and len(want) == FRAMES, "ffmpeg decodes the clip, %d frames" % FRAMES):
        return
    t.check(probe(clip)[0] == "msrle", "ffprobe sees an RLE8 stream (%s)" % probe(clip))
    t.check(np.array_equal(want, palette()[indices].astype(np.int16)),
            "ffmpeg's decode of the clip is the quantised source, pixel for pixel")

    code, err = t.run_batch(out, "/OPEN:rle8.avi", "/RENDERAS:rle8-out.avi")
    t.check(code == 0 and not err, "the clip renders to AVI (%s, %r)" % (code, err))
    render = os.path.join(out, "rle8-out.avi")
    if t.check(os.path.exists(render), "rle8-out.avi is written"):
        _, width, height, rate, count = (probe(render) + [""] * 5)[:5]
        t.check((width, height, rate, count) == (str(W), str(H), "%d/1" % FPS, str(FRAMES)),
                "%d frames of %dx%d at %d fps (%s x %s, %s, %s)" % (FRAMES, W, H, FPS, width, height, rate, count))
        got = decoded_frames(render, (W, H))
        if t.check(got is not None and len(got) == FRAMES, "ffmpeg decodes the render, %d frames" % FRAMES):
            diff = np.abs(got - want).mean(axis=(1, 2, 3))
            t.check(diff.max() < 12, "the render's frames are the clip's (up to %.1f)" % diff.max())
            # The frames must follow the clip, not repeat one picture.
            t.check(np.abs(got[0] - want[FRAMES - 1]).mean() > 12, "the first and last frames differ")

    code, err = t.run_batch(out, "/OPEN:rle8.avi", "/RENDERAS:rle8-out.wav")
    t.check(code == 0 and not err, "the clip renders to WAV (%s, %r)" % (code, err))
    wav = os.path.join(out, "rle8-out.wav")
    if t.check(os.path.exists(wav), "rle8-out.wav is written"):
        seconds, peak, loudest = wav_tone(wav)
        t.check(seconds == FRAMES // FPS, "%d s of sound (%.4f s)" % (FRAMES // FPS, seconds))
        t.check(abs(peak - 440) < 2 and loudest > 1000, "the clip's 440 Hz tone (%.1f Hz, peak %d)" % (peak, loudest))


forgetting_last_project(run)
