"""With the sound driver off (a private home whose .asoundrc defines no
usable default device) the wave outputs are exactly the two null devices;
their position follows the wall clock, and their settings are written under
their own Outputs keys."""
import os
import subprocess

from talun_interop import scratch_dir, run_windows, check, finish

out = scratch_dir("wavenull")
home = os.path.join(out, "home")
os.makedirs(home)
with open(os.path.join(home, ".asoundrc"), "w") as f:
    # Replaces the default device by one that does not exist.
    f.write('pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n')

run_windows("DISABLED_WaveNullOutputs.*", out, extra_env={"HOME": home})

# Position against the test's own clock: slope within 2 % of real time.
rows = [tuple(map(int, l.split())) for l in open(os.path.join(out, "positions.txt")) if l.strip()]
check(len(rows) > 20, "%d position readings" % len(rows))
t = [r[0] for r in rows]
p = [r[1] for r in rows]
check(all(b >= a for a, b in zip(p, p[1:])), "the position never goes back")
slope = (p[-1] - p[0]) / float(t[-1] - t[0]) / 10000.0
print("position slope %.4f of real time" % slope)
check(abs(slope - 1.0) < 0.02, "position tracks the clock (slope %.4f)" % slope)
check(p[0] >= 50000000, "the position starts at the start time of 5 s (%d)" % p[0])

wine = os.environ.get("TALUN_WINE", "wine")
base = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics\Kernel\Audio\Hardware\Wave\Outputs"
for name in ("Null Wave Mapper", "Null Wave Device"):
    proc = subprocess.run([wine, "reg", "query", base + "\\" + name], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)
    text = proc.stdout.decode("utf-8", "replace")
    for value in range(10001, 10008):
        check(str(value) in text, "value %d under Outputs\\%s" % (value, name))
    subprocess.run([wine, "reg", "delete", base + "\\" + name, "/f"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60)
finish()
