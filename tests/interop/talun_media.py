"""Media files made with python's wave module for the interop tests, the
listing of a project that the app test program's project reader writes
(DISABLED_TimelineDropFiles), and the frame index of MP3 files."""
import os
import struct
import wave

import numpy as np


def write_wav(path, channels, rate, frames, seed, peak=20000):
    """A 16-bit WAV file of seeded noise; its samples as floats (frames x channels)."""
    rng = np.random.default_rng(seed)
    data = rng.integers(-peak, peak, size=frames * channels, dtype=np.int16)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.astype("<i2").tobytes())
    return data.reshape(-1, channels).astype(np.float64) / 32768.0


def length_of(path):
    """The file's length in 100 ns units, from its own header."""
    with wave.open(path, "rb") as w:
        return w.getnframes() * 10_000_000 // w.getframerate()


def read_listing(path):
    """(track count, [(track index, media type, start, length, file)])."""
    tracks, events = None, []
    for line in open(path, encoding="latin-1"):
        parts = line.split(" ", 5)
        if parts[0] == "tracks":
            tracks = int(parts[1])
        elif parts[0] == "event":
            events.append((int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4]), parts[5].strip()))
    return tracks, events


# MPEG audio Layer III frames, walked header by header.
MP3_BITRATES = {1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MP3_RATES = {1: [44100, 48000, 32000], 2: [22050, 24000, 16000], 25: [11025, 12000, 8000]}


def mp3_header(b):
    """(version, rate, channels, frame bytes, samples per frame) of a Layer
    III header, or None."""
    if len(b) < 4 or b[0] != 0xFF or (b[1] & 0xE0) != 0xE0:
        return None
    vbits, layer, bri, sri = (b[1] >> 3) & 3, (b[1] >> 1) & 3, b[2] >> 4, (b[2] >> 2) & 3
    if vbits == 1 or layer != 1 or sri == 3 or bri in (0, 15):
        return None
    v = {3: 1, 2: 2, 0: 25}[vbits]
    kbps = MP3_BITRATES[1 if v == 1 else 2][bri]
    rate = MP3_RATES[v][sri]
    pad = (b[2] >> 1) & 1
    size = (144 if v == 1 else 72) * kbps * 1000 // rate + pad
    return v, rate, 1 if (b[3] >> 6) == 3 else 2, size, 1152 if v == 1 else 576


def mp3_frame_index(path):
    """The audio frames' offsets, samples per frame, the encoder's delay
    and padding (None without an encoder extension), rate and channels."""
    d = open(path, "rb").read()
    pos = 0
    if d[:3] == b"ID3":
        s = d[6:10]
        pos = 10 + ((s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3])
    while mp3_header(d[pos:pos + 4]) is None:
        pos += 1
    first = mp3_header(d[pos:pos + 4])
    v, rate, ch, size, spf = first
    side = (17 if ch == 1 else 32) if v == 1 else (9 if ch == 1 else 17)
    tag = d[pos + 4 + side:pos + 8 + side]
    gap = None
    if tag in (b"Xing", b"Info"):
        flags = struct.unpack(">I", d[pos + 8 + side:pos + 12 + side])[0]
        p = pos + 12 + side + (4 if flags & 1 else 0) + (4 if flags & 2 else 0) + (100 if flags & 4 else 0) + \
            (4 if flags & 8 else 0)
        x = int.from_bytes(d[p + 21:p + 24], "big")
        gap = (x >> 12, x & 0xFFF)
        pos += size
    offsets = []
    while pos + 4 <= len(d):
        h = mp3_header(d[pos:pos + 4])
        if h is None or pos + h[3] > len(d):
            break
        offsets.append(pos)
        pos += h[3]
    return offsets, spf, gap, rate, ch


def mp3_length(path):
    """The audio's length in sample frames and its rate: every frame's
    samples less the encoder's delay and padding when the file gives them."""
    offsets, spf, gap, rate, ch = mp3_frame_index(path)
    return len(offsets) * spf - (gap[0] + gap[1] if gap else 0), rate


def open_in_program(out, media, saved):
    """File > Open of the media in talun.exe, then Ctrl+S into saved
    (DISABLED_Program.FileOpenPlacesAMediaFile), and the saved project's
    listing as read_listing gives it; None when nothing was saved."""
    import talun_interop as t
    t.run_windows("DISABLED_Program.FileOpenPlacesAMediaFile", out,
                  extra_env={"TALUN_MEDIA": t.win_path(media), "TALUN_SAVED": t.win_path(saved)})
    if not t.check(os.path.exists(saved), "the project is saved"):
        return None
    t.run_windows("DISABLED_TimelineDropFiles.ListsAProject", out,
                  exe=os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun_app_tests.exe"),
                  extra_env={"TALUN_PROJECT": t.win_path(saved)})
    return read_listing(os.path.join(out, "listing.txt"))


def bmp_pixels(path):
    """The pixels of a 24-bit BMP file, rows from the top: (height, width, 3)
    bytes blue, green, red."""
    b = open(path, "rb").read()
    off = struct.unpack_from("<I", b, 10)[0]
    w, h = struct.unpack_from("<ii", b, 18)
    pitch = (w * 3 + 3) // 4 * 4
    rows = [np.frombuffer(b, np.uint8, w * 3, off + r * pitch).reshape(w, 3) for r in range(abs(h))]
    return np.array(rows[::-1] if h > 0 else rows)


def project_chunks(data):
    """The chunks of a saved project file (RIFF-64 chunks of GUID and 64-bit
    size; lists open with their type) that are not lists, in file order,
    each as (GUID bytes, body, the types of the lists around it, outermost
    first)."""
    import uuid
    lst = uuid.UUID("7473696C-912F-11CF-A5D6-28DB04C10000").bytes_le
    found = []

    def walk(start, end, lists):
        pos = start
        while pos + 24 <= end:
            gid, size = data[pos:pos + 16], struct.unpack_from("<Q", data, pos + 16)[0]
            if size < 24 or pos + size > end:
                return
            if gid == lst:
                walk(pos + 40, pos + size, lists + (data[pos + 24:pos + 40],))
            else:
                found.append((gid, data[pos + 24:pos + size], lists))
            pos += size

    walk(40, len(data), ())
    return found


def pancrop_blocks(data):
    """The pan/crop blocks of a saved project file, in file order, each as
    (flags, keyframes, body) with keyframes a list of (16 corner floats,
    time)."""
    import uuid
    pancrop = uuid.UUID("D52AF8D7-7359-11D2-8709-00C04F8EDB8A").bytes_le
    found = []
    for gid, d, _ in project_chunks(data):
        if gid == pancrop and len(d) >= 148 and struct.unpack_from("<I", d, 0)[0] == 144:
            count = struct.unpack_from("<i", d, 144)[0]
            keys = [(struct.unpack_from("<16f", d, 148 + 96 * i), struct.unpack_from("<q", d, 148 + 96 * i + 88)[0])
                    for i in range(max(0, min(count, (len(d) - 148) // 96)))]
            found.append((struct.unpack_from("<I", d, 4)[0], keys, d))
    return found


def event_video_effects(data):
    """The video effects of the events of a saved project file, in file
    order, each as (class id, state bytes, keyframes) with keyframes a list
    of (time in 100 ns units, curve, state bytes): the effect records of the
    events' effect lists, read as the kernel writes them (a 40-byte header:
    size, class id, state size, keyframe count, three words; the state; a
    32-byte header and the state of each keyframe).  A record that does not
    parse is given as None."""
    import uuid
    event_fx = uuid.UUID("1AF0E4E4-6E7F-11D2-8705-00C04F8EDB8A").bytes_le
    video_fx = uuid.UUID("1AF0E4E6-6E7F-11D2-8705-00C04F8EDB8A").bytes_le
    found = []
    for gid, d, lists in project_chunks(data):
        if gid != video_fx or not lists or lists[-1] != event_fx:
            continue
        if len(d) < 40 or struct.unpack_from("<I", d, 0)[0] != 40:
            found.append(None)
            continue
        clsid = str(uuid.UUID(bytes_le=d[4:20])).upper()
        state_size, key_count = struct.unpack_from("<II", d, 20)
        pos = 40 + state_size
        state = d[40:pos]
        keys = []
        for _ in range(key_count):
            if pos + 32 > len(d) or struct.unpack_from("<I", d, pos)[0] != 32:
                keys = None
                break
            time, curve = struct.unpack_from("<qi", d, pos + 8)
            size = struct.unpack_from("<I", d, pos + 24)[0]
            keys.append((time, curve, d[pos + 32:pos + 32 + size]))
            pos += 32 + size
        found.append((clsid, state, keys) if keys is not None and pos <= len(d) else None)
    return found


def decoded_frames(path, size, crop=None):
    """A video file's frames as ffmpeg decodes them, cut to crop (left, top,
    right, bottom in the frame's pixels) when given, scaled to size (width,
    height) by area, RGB as (frames, height, width, 3) of int16; None when
    ffmpeg cannot read it."""
    import subprocess
    scale = "scale=%d:%d:flags=area" % size
    if crop:
        left, top, right, bottom = crop
        scale = "crop=%d:%d:%d:%d,%s" % (right - left, bottom - top, left, top, scale)
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", scale, "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, timeout=60)
    if out.returncode != 0:
        print(out.stderr.decode("utf-8", "replace"))
        return None
    w, h = size
    return np.frombuffer(out.stdout, np.uint8).reshape(-1, h, w, 3).astype(np.int16)


def wav_tone(path):
    """(seconds, strongest frequency in Hz, largest sample) of a 16-bit WAV
    file's first channel, by numpy's spectrum."""
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels())
        rate = w.getframerate()
    spectrum = np.abs(np.fft.rfft(data[:, 0].astype(np.float64)))
    peak = np.argmax(spectrum) * rate / max(len(data), 1)
    return len(data) / rate, peak, int(np.abs(data).max()) if len(data) else 0
