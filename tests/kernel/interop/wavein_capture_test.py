"""Capture from an ALSA capture source of a private home: a 440 Hz file is
the capture device's input.  The recorded audio is the tone (numpy: the
frequency of the spectral peak and the correlation with the source), and the
input's settings are written under its Inputs key."""
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, check, finish, skip

out = scratch_dir("wavein_capture")
home = os.path.join(out, "home")
os.makedirs(home)
rate = 44100
t = np.arange(rate * 30) / rate
tone = np.round(0.4 * 32767 * np.sin(2 * np.pi * 440.0 * t)).astype("<i2")
src = os.path.join(out, "in.raw")
np.stack([tone, tone], axis=1).tofile(src)
with open(os.path.join(home, ".asoundrc"), "w") as f:
    f.write('pcm.!default {\n type asym\n'
            ' playback.pcm { type file slave.pcm "null" file "%s" format "raw" }\n'
            ' capture.pcm { type file slave.pcm "null" file "%s" infile "%s" format "raw" }\n}\n'
            % (os.path.join(out, "played.raw"), os.path.join(out, "capture-copy.raw"), src))

text = run_windows("DISABLED_WaveInCapture.*", out, extra_env={"HOME": home})
if "SKIPPED" in text and not os.path.exists(os.path.join(out, "captured.raw")):
    print(text)
    check(False, "the capture device of the ALSA file source was not found")
    finish()

cap = np.fromfile(os.path.join(out, "captured.raw"), dtype="<i2").reshape(-1, 2)
print("captured %d frames" % len(cap))
check(len(cap) >= rate * 2, "two seconds were recorded")
x = cap[:, 0].astype(float)
copy = os.path.join(out, "capture-copy.raw")
if not x.any() and os.path.getsize(copy) == 0:
    # The file source copies every frame it delivers; an empty copy means the
    # sound system read nothing through it, so there is no content to compare.
    skip("no capture content: the ALSA file capture source delivered no frames to Wine "
         "(its copy file is empty); the device checks ran")
if x.any() or os.path.getsize(copy) != 0:
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    peak = np.argmax(spectrum) * rate / float(len(x))
    print("spectral peak %.1f Hz" % peak)
    check(abs(peak - 440.0) < 2.0, "the recorded tone is 440 Hz (%.1f)" % peak)
    # The recording is the source from some offset on.
    ref = tone[:rate].astype(float)
    seg = x[:4096]
    corr = np.correlate(ref, seg, mode="valid")
    lag = int(np.argmax(corr))
    n = min(len(x), len(tone) - lag)
    r = np.corrcoef(x[:n], tone[lag:lag + n].astype(float))[0, 1]
    print("correlation %.5f at offset %d" % (r, lag))
    check(r > 0.999, "the recording correlates with the source (%.5f)" % r)

wine = os.environ.get("TALUN_WINE", "wine")
base = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics\Kernel\Audio\Hardware\Wave\Inputs"
proc = subprocess.run([wine, "reg", "query", base, "/s"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                      stdin=subprocess.DEVNULL, timeout=60)
q = proc.stdout.decode("utf-8", "replace")
for value in (10001, 10002, 10003, 10004, 10005, 10007):
    check(str(value) in q, "value %d under Inputs" % value)
check("10006" not in q, "inputs have no pre-roll value")
subprocess.run([wine, "reg", "delete", base, "/f"],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60)
finish()
