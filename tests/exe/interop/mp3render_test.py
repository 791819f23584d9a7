"""talun.exe renders MP3 files from the command line, judged by ffprobe and
ffmpeg.

The example project, its media replaced by a music-like signal (a chord
of three notes with harmonics, changing every quarter second, with a
little noise), is rendered in one batch run to a WAV file and to MP3
files through /TEMPLATE: and /RENDERAS:out.mp3.  For each MP3 file:
- ffprobe reads codec "mp3", the template's bit rate, sample rate and
  channels, and a duration less the encoder's delay (its start time)
  within one frame of the project's 1.75 s;
- ffmpeg's decode, aligned to the WAV render (mixed down for a mono
  template), has a signal-to-noise ratio that fits the bit rate;
- the program reads its own MP3 back (/OPEN:file.mp3, rendered to WAV) at
  the project's length.
Without the codec component registered (in this test's own prefix) an MP3
render fails with a message on the standard error, exit code 2 and no
file."""
import json
import os
import shutil
import signal
import subprocess
import wave

import numpy as np

import talun_interop as t

RATE = 44100
FRAMES = RATE * 7 // 4
# template, file, bit rate, rate, channels, least SNR in dB (None: not judged)
CASES = [
    (None, "default.mp3", 128000, 44100, 2, 20.0),
    ("320 kbps Stereo", "s320.mp3", 320000, 44100, 2, 35.0),
    ("160 kbps Mono", "m160.mp3", 160000, 44100, 1, 22.0),
    ("64 kbps Stereo", "s64.mp3", 64000, 44100, 2, 15.0),
    ("8 kbps Mono", "m8.mp3", 8000, 8000, 1, None),
]


def music(frames, rate):
    """A chord progression of harmonic tones with vibrato and a little noise, stereo, peak about 0.5."""
    rng = np.random.default_rng(79)
    tt = np.arange(frames) / rate
    chords = [(220.0, 277.2, 329.6), (196.0, 246.9, 293.7), (174.6, 220.0, 261.6), (246.9, 311.1, 370.0)]
    out = np.zeros((frames, 2))
    quarter = rate // 4
    for start in range(0, frames, quarter):
        seg = slice(start, min(frames, start + quarter))
        local = tt[seg] - tt[start]
        env = np.minimum(1.0, local / 0.01) * np.exp(-local * 3.0)
        for k, f in enumerate(chords[(start // quarter) % len(chords)]):
            vib = 1 + 0.003 * np.sin(2 * np.pi * 5.5 * tt[seg])
            for h in range(1, 6):
                tone = np.sin(2 * np.pi * f * h * vib * tt[seg]) / h
                out[seg, 0] += env * tone * (0.6 if k != 2 else 0.3)
                out[seg, 1] += env * tone * (0.3 if k != 0 else 0.6)
    out /= np.max(np.abs(out))
    out = 0.45 * out + 0.002 * rng.standard_normal(out.shape)
    return np.clip(out, -1, 1)


def write_wav(path, samples, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes((np.round(samples * 32767)).astype("<i2").tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch = w.getnchannels()
        data = w.readframes(w.getnframes())
    return np.frombuffer(data, dtype="<i2").reshape(-1, ch).astype(np.float64) / 32768.0


def run(cwd, args, timeout=240):
    env = dict(os.environ)
    env["TALUN_BUILD"] = os.environ["TALUN_BUILD_DIR"]
    proc = subprocess.Popen([os.path.join(os.environ["TALUN_SOURCE_DIR"], "scripts", "run.sh")] + args,
                            cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, err = proc.communicate()
        t.fail("run.sh %s did not end within %d s" % (" ".join(args), timeout))
    return proc.returncode, out.decode("utf-8", "replace") + err.decode("utf-8", "replace"), \
        err.decode("utf-8", "replace")


def probe(path):
    text, _ = t.tool("ffprobe", "-v", "error", "-show_streams", "-of", "json", path)
    return json.loads(text)["streams"][0]


def ffmpeg_decode(path, channels):
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le",
                          "-ac", str(channels), "-"],
                         stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=True, timeout=120).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, channels).astype(np.float64) / 32768.0


def aligned_snr(reference, decoded, most=3000):
    """The best SNR over shifts of the decode against the reference (the lag found by cross-correlation)."""
    ref = reference.mean(axis=1)
    dec = decoded.mean(axis=1)
    n = min(len(ref), len(dec))
    corr = np.correlate(dec[:n], ref[most:n - most], mode="valid")
    lag = int(np.argmax(corr)) - most
    results = []
    for shift in (lag - 1, lag, lag + 1):
        a0, b0 = max(0, -shift), max(0, shift)
        m = min(len(reference) - a0, len(decoded) - b0)
        r = reference[a0:a0 + m]
        d = decoded[b0:b0 + m]
        results.append((10 * np.log10(np.sum(r ** 2) / max(np.sum((r - d) ** 2), 1e-20)), shift))
    return max(results)


def main():
    source = os.environ["TALUN_SOURCE_DIR"]
    out = t.scratch_dir("mp3render")
    shutil.copytree(os.path.join(source, "examples"), os.path.join(out, "examples"))
    media = os.path.join(out, "examples", "demo-tone.wav")
    with wave.open(media, "rb") as w:
        media_frames, media_rate = w.getnframes(), w.getframerate()
    write_wav(media, music(media_frames, media_rate), media_rate)

    args = ["/NOWINDOW", "/OPEN:examples/demo.tal", "/RENDERAS:ref.wav"]
    for template, name, *_ in CASES:
        if template:
            args.append("/TEMPLATE:" + template)
        args.append("/RENDERAS:" + name)
    code, text, _ = run(out, args + ["/EXIT"])
    if code != 0:
        print(text)
    t.check(code == 0, "the batch run ends with 0 (%d)" % code)
    ref_path = os.path.join(out, "ref.wav")
    if not t.check(os.path.exists(ref_path), "ref.wav is written"):
        t.finish()
    reference = read_wav(ref_path)
    t.check(len(reference) == FRAMES, "ref.wav: %d frames" % len(reference))

    for template, name, bitrate, rate, channels, least in CASES:
        path = os.path.join(out, name)
        if not t.check(os.path.exists(path), "%s is written" % name):
            continue
        s = probe(path)
        t.check(s.get("codec_name") == "mp3", "%s: codec %s" % (name, s.get("codec_name")))
        t.check(int(s.get("sample_rate", 0)) == rate, "%s: rate %s" % (name, s.get("sample_rate")))
        t.check(int(s.get("channels", 0)) == channels, "%s: channels %s" % (name, s.get("channels")))
        got_rate = int(s.get("bit_rate", 0))
        if least is None:
            # The lowest rates carry their tag in a larger first frame.
            t.check(abs(got_rate - bitrate) <= bitrate * 0.25, "%s: bit rate %d about %d" % (name, got_rate, bitrate))
        else:
            t.check(got_rate == bitrate, "%s: bit rate %d, expected %d" % (name, got_rate, bitrate))
        spf = 1152 if rate >= 32000 else 576
        length = float(s.get("duration", 0)) - float(s.get("start_time", 0))
        t.check(abs(length - FRAMES / RATE) <= spf / rate,
                "%s: %.5f s after the encoder's delay, the project's %.5f s within one frame"
                % (name, length, FRAMES / RATE))
        if least is not None:
            decoded = ffmpeg_decode(path, channels)
            ref = reference if channels == 2 else reference.mean(axis=1, keepdims=True)
            snr, shift = aligned_snr(ref, decoded)
            t.check(snr >= least, "%s: SNR %.1f dB against the WAV render (shift %d), at least %.0f"
                    % (name, snr, shift, least))
            t.check(abs(shift) <= spf, "%s: ffmpeg's decode lines up within a frame (%d)" % (name, shift))
            print("%s: SNR %.1f dB, shift %d" % (name, snr, shift))

    # The program reads its own MP3 back at the project's length.
    for name in ("s320.mp3", "m160.mp3"):
        back = "back-" + name.replace(".mp3", ".wav")
        code, text, _ = run(out, ["/NOWINDOW", "/OPEN:" + name, "/RENDERAS:" + back, "/EXIT"])
        if code != 0:
            print(text)
        if t.check(code == 0 and os.path.exists(os.path.join(out, back)), "%s opens and renders" % name):
            frames = len(read_wav(os.path.join(out, back)))
            t.check(frames == FRAMES, "%s reads back as %d frames, the project's %d" % (name, frames, FRAMES))

    # Without the codec component the render fails clearly.
    wine = os.environ.get("TALUN_WINE", "wine")
    dll = t.win_path(os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "yqmp3codec.dll"))
    env = dict(os.environ)
    if os.environ.get("TALUN_WINEPREFIX"):
        env["WINEPREFIX"] = os.environ["TALUN_WINEPREFIX"]
    subprocess.run([wine, "regsvr32", "/u", "/s", dll], env=env, stdin=subprocess.DEVNULL, timeout=120)
    try:
        code, text, err = run(out, ["/NOWINDOW", "/OPEN:examples/demo.tal", "/RENDERAS:none.mp3", "/EXIT"])
        t.check(code == 2, "without the codec the run ends with 2 (%d)" % code)
        t.check("codec component that is not installed" in err and "MP3" in err,
                "the standard error names the problem: %r" % err.strip()[-400:])
        t.check(not os.path.exists(os.path.join(out, "none.mp3")), "no file is left")
    finally:
        subprocess.run([wine, "regsvr32", "/s", dll], env=env, stdin=subprocess.DEVNULL, timeout=120)
    t.finish()


main()
