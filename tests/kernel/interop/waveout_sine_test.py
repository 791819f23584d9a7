"""A 3 s 1 kHz sine played through output 0 lands in an ALSA file sink of a
private home: sox finds 1 kHz at the source's RMS, and the played samples are
the source's, found by numpy correlation.  The device settings written by
SaveSettings are checked with `wine reg query`."""
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # a python without numpy first on the path: use the system's
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from talun_interop import scratch_dir, run_windows, tool, check, finish

out = scratch_dir("waveout_sine")
home = os.path.join(out, "home")
os.makedirs(home)
sink = os.path.join(out, "played.raw")
with open(os.path.join(home, ".asoundrc"), "w") as f:
    f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)

run_windows("DISABLED_WaveOutSine.*", out, extra_env={"HOME": home})

src = np.fromfile(os.path.join(out, "source.raw"), dtype="<i2").reshape(-1, 2)
check(os.path.exists(sink), "the sink file was written")
played = np.fromfile(sink, dtype="<i2").reshape(-1, 2) if os.path.exists(sink) else np.zeros((0, 2), "<i2")
print("source frames %d, played frames %d" % (len(src), len(played)))
check(len(played) >= len(src), "everything was played (%d of %d frames)" % (len(played), len(src)))

# The source starts somewhere in the played stream (silence may precede it):
# correlate the first 4096 source frames against the played left channel.
a = played[:, 0].astype(float)
b = src[:4096, 0].astype(float)
if len(a) >= len(src):
    corr = np.correlate(a, b, mode="valid")
    lag = int(np.argmax(corr))
    print("source found at frame", lag)
    seg = played[lag:lag + len(src)]
    check(len(seg) == len(src), "the whole source follows the start")
    if len(seg) == len(src):
        diff = np.abs(seg.astype(int) - src.astype(int)).max()
        check(diff == 0, "played samples equal the source (largest difference %d)" % diff)
        # Pearson correlation of the aligned signals.
        r = np.corrcoef(seg[:, 0].astype(float), src[:, 0].astype(float))[0, 1]
        check(r > 0.9999, "correlation %.6f" % r)

    # sox on the played stream: the tone and its level.
    wav = os.path.join(out, "played.wav")
    tool("sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", sink, wav)
    _, stat = tool("sox", wav, "-n", "trim", "%ds" % lag, "%ds" % len(src), "remix", "1", "stat")
    values = {}
    for line in stat.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            try:
                values[k.strip()] = float(v.split()[0])
            except ValueError:
                pass
    freq = values.get("Rough   frequency", 0.0)
    rms = values.get("RMS     amplitude", 0.0)
    print("sox: frequency %.1f Hz, RMS %.4f" % (freq, rms))
    check(abs(freq - 1000.0) < 10.0, "sox frequency %.1f Hz" % freq)
    expected = 0.5 / np.sqrt(2.0)
    check(abs(rms - expected) < 0.005, "sox RMS %.4f, expected %.4f" % (rms, expected))

# Device settings under the device's Outputs key (the key is the first
# non-mapper device's name).
names = [l.strip() for l in open(os.path.join(out, "names.txt")) if l.strip()]
wine = os.environ.get("TALUN_WINE", "wine")
base = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics\Kernel\Audio\Hardware\Wave\Outputs"
for name in names:
    proc = subprocess.run([wine, "reg", "query", base + "\\" + name.replace("\\", "_")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                          env=dict(os.environ, HOME=home), timeout=60)
    text = proc.stdout.decode("utf-8", "replace")
    for value in range(10001, 10008):
        check(str(value) in text and "REG_DWORD" in text, "value %d under Outputs\\%s" % (value, name))
    subprocess.run([wine, "reg", "delete", base + "\\" + name.replace("\\", "_"), "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60)
finish()
