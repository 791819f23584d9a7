"""Shared helpers for the interop tests.

An interop test runs part of a Windows test program under Wine (a GoogleTest
filter), lets it write files into a scratch folder, then checks those files
with tools nobody here wrote (sox, ffprobe, python's own modules), or
prepares files with those tools for the Windows side to read.

CTest gives the environment: TALUN_TEST_EXE (the test program), TALUN_WINE,
TALUN_BUILD_DIR, WINEPREFIX, HOME.
"""
import os
import signal
import re
import shutil
import subprocess
import sys
import tempfile


def win_path(path):
    """The Wine (Z: drive) form of a Unix path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def scratch_dir(name):
    """A fresh folder inside the build folder for one test's files."""
    base = os.path.join(os.environ.get("TALUN_BUILD_DIR", tempfile.gettempdir()),
                        "interop", name)
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    return base


def alsa_file_sink(out_dir):
    """A private home whose ALSA default device writes what it plays, raw,
    into a file: (home, sink file) for run_windows' extra_env HOME."""
    home = os.path.join(out_dir, "home")
    os.makedirs(home, exist_ok=True)
    sink = os.path.join(out_dir, "played.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % sink)
    return home, sink


def run_windows(gtest_filter, out_dir, exe=None, extra_env=None, timeout=240):
    """Runs the Windows test program with a filter; the program finds the
    scratch folder in TALUN_OUT (Wine form).  Fails the script when the
    Windows side fails."""
    exe = exe or os.environ["TALUN_TEST_EXE"]
    wine = os.environ.get("TALUN_WINE", "wine")
    env = dict(os.environ)
    env["TALUN_OUT"] = win_path(out_dir)
    if extra_env:
        env.update(extra_env)
    proc = subprocess.run([wine, exe, "--gtest_filter=" + gtest_filter,
                           "--gtest_also_run_disabled_tests"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=timeout, stdin=subprocess.DEVNULL)
    text = proc.stdout.decode("utf-8", "replace")
    if proc.returncode != 0 or "[  PASSED  ]" not in text:
        sys.stdout.write(text)
        fail("Windows side failed: " + gtest_filter)
    for line in text.splitlines():
        if line.startswith("TALUN-SKIP: "):
            _skips.append(line[len("TALUN-SKIP: "):])
            print(line)
    return text


def run_windows_reading_clipboard(gtest_filter, out_dir, extra_env=None, timeout=240):
    """Runs the Windows test program with a filter while the clipboard is
    its: the Windows side writes "ready" into the scratch folder once it has
    put something on the clipboard and waits for "done"; here xclip reads
    the clipboard in between.  The clipboard's bytes (None when the Windows
    side never got ready); fails the script when the Windows side fails."""
    import time
    for name in ("ready", "done"):
        if os.path.exists(os.path.join(out_dir, name)):
            os.remove(os.path.join(out_dir, name))
    env = dict(os.environ)
    env["TALUN_OUT"] = win_path(out_dir)
    if extra_env:
        env.update(extra_env)
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), os.environ["TALUN_TEST_EXE"],
                             "--gtest_filter=" + gtest_filter, "--gtest_also_run_disabled_tests"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    clip = None
    try:
        t0 = time.time()
        while time.time() - t0 < timeout and not os.path.exists(os.path.join(out_dir, "ready")) \
                and proc.poll() is None:
            time.sleep(0.2)
        if os.path.exists(os.path.join(out_dir, "ready")):
            clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                  timeout=30).stdout
        open(os.path.join(out_dir, "done"), "w").close()
        text = proc.communicate(timeout=timeout)[0].decode("utf-8", "replace")
    finally:
        if proc.poll() is None:
            proc.kill()
    if proc.returncode != 0 or "[  PASSED  ]" not in text:
        sys.stdout.write(text)
        check(False, "Windows side failed: " + gtest_filter)
    return clip


def run_program(args, cwd, timeout=180):
    """Runs scripts/run.sh (the program under Wine) with arguments from a
    folder; the script and the program form one process group, ended whole
    when the run does not finish in time.  Returns the exit code and the
    output."""
    env = dict(os.environ)
    env["TALUN_BUILD"] = os.environ["TALUN_BUILD_DIR"]
    proc = subprocess.Popen([os.path.join(os.environ["TALUN_SOURCE_DIR"], "scripts", "run.sh")] + list(args),
                            cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        text = proc.communicate(timeout=timeout)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        text = proc.communicate()[0].decode("utf-8", "replace")
        print(text)
        fail("run.sh did not end within %d s" % timeout)
    return proc.returncode, text


def run_talun(folder, args, timeout=120):
    """(exit code, standard error) of talun.exe started in the folder with
    exactly these arguments, Wine's own lines taken out; a run that does not
    end in time is a failure of its own (a batch run never waits), given as
    (None, "")."""
    program = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun.exe")
    proc = subprocess.Popen([os.environ.get("TALUN_WINE", "wine"), program] + list(args),
                            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        err = proc.communicate(timeout=timeout)[1]
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        check(False, "%s did not end within %d s" % (" ".join(args), timeout))
        return None, ""
    text = err.decode("latin-1")
    # Wine's own messages are not the program's.
    text = "\n".join(line for line in text.splitlines()
                     if line.strip() and not line.startswith(("wine:", "wine client error", "fixme:", "err:", "warn:", "ALSA lib")))
    return proc.returncode, text


def run_batch(folder, *args, timeout=120):
    """run_talun of one batch run: talun.exe /NOWINDOW ... /EXIT."""
    return run_talun(folder, ["/NOWINDOW"] + list(args) + ["/EXIT"], timeout)


def tool(*args, check=True):
    """Runs a Linux tool; returns its stdout and stderr as text."""
    proc = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120)
    if check and proc.returncode != 0:
        fail("%s failed (%d): %s" % (args[0], proc.returncode,
                                     proc.stderr.decode("utf-8", "replace")))
    return proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def reg_values(key):
    """The values of a registry key as the system's registry tool lists
    them: {name: (kind, data text)}; empty when the key is missing."""
    wine = os.environ.get("TALUN_WINE", "wine")
    text, _ = tool(wine, "reg", "query", key, check=False)
    values = {}
    for line in text.splitlines():
        m = re.match(r"\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
        if m:
            values[m.group(1)] = (m.group(2), m.group(3).strip())
    return values


_failures = []
_skips = []


def riff_chunks(data, at, end):
    """(id, body) of the RIFF chunks from at to end, padded to even sizes."""
    import struct
    found = []
    while at + 8 <= end:
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        found.append((cid, data[at + 8:at + 8 + size]))
        at += 8 + size + (size & 1)
    return found


def skip(reason):
    """Records checks left out for a limit of the machine; the reason must
    begin with one of the lines of tests/platform-limits.txt."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    _skips.append(name + ": " + reason)
    print("TALUN-SKIP: %s: %s" % (name, reason))


def check(cond, message):
    if not cond:
        _failures.append(message)
        print("FAIL:", message)
    return cond


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def finish():
    """Ends the script: exit status 1 when any check failed."""
    if _failures:
        print("%d check(s) failed" % len(_failures))
        sys.exit(1)
    if _skips:
        # CTest reports the script as skipped (its SKIP_RETURN_CODE).
        print("checks passed; %d skipped" % len(_skips))
        sys.exit(77)
    print("all checks passed")
    sys.exit(0)


def track_swatches():
    """The colours of the track colour swatches as 0xRRGGBB values, in
    palette order: read from the track palette table by the script that
    makes the program's swatch strip."""
    import importlib.util
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    path = os.path.join(root, "app", "timeline", "swatchart", "makeswatchart.py")
    spec = importlib.util.spec_from_file_location("makeswatchart", path)
    script = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(script)
    return [r << 16 | g << 8 | b for (r, g, b) in script.palette()]


METRICS_KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics"
HEADER_WIDTH = "1401"  # the track headers' stored width (talun/timeline.h, TLSET_HEADERWIDTH)


def headers_collapsed():
    """The Tracks window's headers start collapsed to their splitter (a
    stored width of 2 pixels), for the scripts that judge its pictures from
    the left edge and are not about the headers (a first start shows them
    TLHEADER_DEFAULTWIDTH wide)."""
    tool(os.environ.get("TALUN_WINE", "wine"), "reg", "add", METRICS_KEY, "/v", HEADER_WIDTH, "/t", "REG_DWORD",
         "/d", "2", "/f")


def forget_header_width():
    """The stored width of the track headers taken out: the next start shows
    them at their default width."""
    tool(os.environ.get("TALUN_WINE", "wine"), "reg", "delete", METRICS_KEY, "/v", HEADER_WIDTH, "/f", check=False)
