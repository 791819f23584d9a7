"""Random gestures at talun.exe's whole window, judged from outside the program.

The program runs on the example project in the test's own Wine prefix,
whose drives hold no host folder (the Z: drive is taken away, so that a
random Delete in the Explorer can touch nothing but the copies on C:), on
the test's own 1280x1024 Xvfb screen without a window manager.  xdotool
sends clicks, right clicks, double clicks, drags (with Shift, Ctrl or
Alt), wheel turns, keys and typed text at random points of the screen,
from a fixed seed.  Every 50 gestures the process must live, its windows
must answer WM_NULL within 8 s (windowping.exe; a second try after 20 s
tells a long job from a hang) and its resident memory is sampled: it must
stay flat (the median of the last quarter at most a quarter above that of
the first, plus 40 MB).  A process that ends is a failure when it faulted
(the exit code is not 0, or the standard error holds the program's fault
report); one that a gesture closed (File > Exit and No) is started again.

The monkey*_test.py scripts each run one seed in a world of their own, so
that CI sends a few thousand gestures in the time of one run."""

import os
import random
import shutil
import subprocess
import sys
import time

import talun_interop as t

W, H = 1280, 1024
KEYS = ["Left", "Right", "Up", "Down", "Home", "End", "Prior", "Next", "space", "Return", "Escape", "Escape", "Tab",
        "shift+Tab", "Delete", "BackSpace", "Insert", "ctrl+z", "ctrl+y", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+a",
        "ctrl+d", "ctrl+shift+z", "s", "m", "r", "a", "b", "l", "plus", "minus", "Up", "Down", "F1", "F2", "F3",
        "F5", "F6", "F8", "F9", "F11", "F12", "alt+e", "alt+v", "alt+i", "alt+t", "alt+o", "alt+h", "shift+Left",
        "shift+Right", "ctrl+Left", "ctrl+Right", "Menu", "shift+F10", "x", "k", "j", "1", "2", "5", "period", "comma"]
FAULT_REPORT = "stopped on a fault it could not handle"


def xdo(*args):
    try:
        subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=10)
    except subprocess.TimeoutExpired:
        pass


def gesture(kind, x, y, rnd=None, key=None):
    """Sends one gesture; rnd gives the drag's end and modifiers, the wheel's
    turns and the typed text of a random gesture (a replay gives key only)."""
    rnd = rnd or random.Random(x * 7919 + y)
    if kind == "click":
        xdo("mousemove", x, y, "click", 1)
    elif kind == "rclick":
        xdo("mousemove", x, y, "click", 3)
    elif kind == "dclick":
        xdo("mousemove", x, y, "click", "--repeat", 2, "--delay", 60, 1)
    elif kind == "drag":
        x2 = max(0, min(W - 1, x + rnd.randint(-400, 400)))
        y2 = max(0, min(H - 1, y + rnd.randint(-200, 200)))
        mods = rnd.choice([[], [], ["shift"], ["ctrl"], ["alt"]])
        for m in mods:
            xdo("keydown", m)
        xdo("mousemove", x, y, "mousedown", 1, "mousemove", (x + x2) // 2, (y + y2) // 2, "sleep", 0.05,
            "mousemove", x2, y2, "sleep", 0.05, "mouseup", 1)
        for m in mods:
            xdo("keyup", m)
    elif kind == "key":
        xdo("key", "--delay", 20, key or rnd.choice(KEYS))
    elif kind == "wheel":
        xdo("mousemove", x, y, "click", "--repeat", rnd.randint(1, 5), rnd.choice([4, 5, 6, 7]))
    elif kind == "type":
        xdo("type", "--delay", 10, "".join(rnd.choice("abc123 .-") for _ in range(rnd.randint(1, 8))))
    time.sleep(0.03)


class Program:
    """talun.exe on the example project, from the prefix's C: drive."""

    def __init__(self, prefix, log):
        self.prefix = prefix
        self.log = log
        self.proc = None
        self.rss = []

    def start(self):
        self.err = open(self.log, "ab")
        self.proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), "C:\\talun\\talun.exe",
                                      "C:\\monkey\\demo.tal"], cwd=self.prefix, stdin=subprocess.DEVNULL,
                                     stdout=self.err, stderr=self.err)
        # The frame is up when windowping finds an answering window.
        deadline = time.time() + 90
        while time.time() < deadline and self.proc.poll() is None:
            if self.ping(4000)[0] == 0:
                return True
            time.sleep(1)
        return t.check(False, "talun.exe shows its frame within 90 s")

    def ping(self, timeout_ms):
        try:
            r = subprocess.run([os.environ.get("TALUN_WINE", "wine"), "C:\\talun\\windowping.exe", str(timeout_ms)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
            return r.returncode, r.stdout.decode("latin-1")
        except subprocess.TimeoutExpired:
            return "timeout", ""

    def memory(self):
        try:
            for line in open("/proc/%d/status" % self.proc.pid):
                if line.startswith("VmRSS"):
                    return int(line.split()[1])
        except OSError:
            return None

    def report(self):
        self.err.flush()
        with open(self.log, "rb") as f:
            return f.read().decode("latin-1")

    def ended(self, what):
        """None while it runs; else whether its end was a clean one (a crash
        is checked as a failure with its report)."""
        code = self.proc.poll()
        if code is None:
            return None
        text = self.report()
        faulted = code != 0 or FAULT_REPORT in text
        report = [l for l in text.splitlines() if FAULT_REPORT in l]
        t.check(not faulted, "%s: talun.exe ended with exit code %s: %s" % (what, code, report or text[-600:]))
        return not faulted

    def watch(self, what, i):
        """The checks between gestures: False when the run cannot go on."""
        if self.proc.poll() is not None:
            return False
        self.rss.append(self.memory())
        code, out = self.ping(8000)
        if code in (3, "timeout"):
            time.sleep(20)  # a long job is not a hang
            code, out = self.ping(8000)
            if not t.check(code not in (3, "timeout"),
                           "%s: the windows answer after gesture %d: %s" % (what, i, out.strip()[:400])):
                return False
        return True

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.err.close()


def check_flat(what, samples):
    samples = [s for s in samples if s]
    if not t.check(len(samples) >= 8, "%s: %d memory samples" % (what, len(samples))):
        return
    q = len(samples) // 4
    first = sorted(samples[:q])[q // 2]
    last = sorted(samples[-q:])[q // 2]
    t.check(last <= first * 1.25 + 40 * 1024,
            "%s: resident memory stays flat: %d kB at the start, %d kB at the end (%s)" % (what, first, last, samples))


def run_gestures(program, what, gestures):
    """Sends (kind, x, y, key) gestures; restarts a program a gesture closed."""
    if not program.start():
        return
    for i, (kind, x, y, key, rnd) in enumerate(gestures, 1):
        clean = program.ended(what)
        if clean is False:
            return
        if clean is True:
            program.stop()
            if not program.start():
                return
        gesture(kind, x, y, rnd, key)
        if i % 50 == 0 and not program.watch(what, i) and program.ended(what) is not True:
            return
    program.ended(what)
    check_flat(what, program.rss)
    program.stop()


def random_gestures(seed, count):
    rnd = random.Random(seed)
    for _ in range(count):
        kind = rnd.choices(["click", "rclick", "dclick", "drag", "key", "wheel", "type"], [30, 8, 6, 20, 25, 8, 3])[0]
        x, y = rnd.randrange(W), rnd.randrange(H)
        while y < 24 and (x > W - 90 or x < 28):  # a maximised frame's close and system buttons
            x, y = rnd.randrange(W), rnd.randrange(H)
        yield kind, x, y, None, rnd


def recorded_gestures(path):
    """The gestures of a recorded run: "n time kind x y", keys on the line after."""
    lines = open(path).read().splitlines()
    for n, line in enumerate(lines):
        parts = line.split()
        if len(parts) != 5 or line.startswith(" "):
            continue
        key = None
        if parts[2] == "key" and n + 1 < len(lines) and lines[n + 1].strip().startswith("key "):
            key = lines[n + 1].split(None, 1)[1].strip()
        yield parts[2], int(parts[3]), int(parts[4]), key, None


def prepare(seed):
    """The program and the example project copied to the prefix's C: drive,
    whose Z: drive is then taken away; gives the prefix and the scratch
    folder of the script of that seed."""
    prefix = os.environ["WINEPREFIX"]
    if os.path.sep + "isolated" + os.path.sep not in prefix:
        t.fail("the random-gesture test takes the Z: drive from its prefix: it runs only in a prefix of its own "
               "(tests/isolate.sh), not in %s" % prefix)
    build = os.environ["TALUN_BUILD_DIR"]
    out = t.scratch_dir("monkey-%d" % seed)
    # The drives hold no host folder: the program and the project live on C:.
    drive_c = os.path.join(prefix, "drive_c")
    bin_dir = os.path.join(build, "bin")
    target = os.path.join(drive_c, "talun")
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(bin_dir):
        if name in ("talun.exe", "windowping.exe") or (name.endswith(".dll") and not name.startswith(
                ("test", "videotest", "formatplugin", "openplugin"))):
            shutil.copy(os.path.join(bin_dir, name), target)
    shutil.copytree(os.path.join(os.environ["TALUN_SOURCE_DIR"], "examples"), os.path.join(drive_c, "monkey"),
                    dirs_exist_ok=True)
    z = os.path.join(prefix, "dosdevices", "z:")
    if os.path.lexists(z):
        os.remove(z)
    return prefix, out


def random_run(prefix, out, seed):
    """TALUN_MONKEY_GESTURES random gestures (600 by default) from seed."""
    count = int(os.environ.get("TALUN_MONKEY_GESTURES", "600"))
    started = time.time()
    run_gestures(Program(prefix, os.path.join(out, "random-%d.log" % seed)), "seed %d" % seed,
                 random_gestures(seed, count))
    print("seed %d: %d gestures in %.0f s" % (seed, count, time.time() - started))


def replay_seed11(prefix, out):
    started = time.time()
    here = os.path.dirname(os.path.abspath(__file__))
    run_gestures(Program(prefix, os.path.join(out, "seed11.log")), "seed 11",
                 recorded_gestures(os.path.join(here, "data", "gestures-seed11.txt")))
    print("seed 11: replayed in %.0f s" % (time.time() - started))


def injected_fault(prefix, out):
    """A crash is reported as one: the fault's code and the program's report."""
    program = Program(prefix, os.path.join(out, "fault.log"))
    if program.start():
        subprocess.run([os.environ.get("TALUN_WINE", "wine"), "C:\\talun\\windowping.exe", "fault"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        try:
            code = program.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            code = None
        text = program.report()
        t.check(code is not None and code != 0, "a fault ends the program with its code, not 0: %s" % code)
        t.check(FAULT_REPORT in text and "exception C0000005" in text,
                "the fault is reported on the standard error: %r" % text[-800:])
        program.stop()
