"""Shared helpers for the interop tests.

An interop test runs part of a Windows test program under Wine (a GoogleTest
filter), lets it write files into a scratch folder, then checks those files
with tools nobody here wrote (sox, ffprobe, python's own modules), or
prepares files with those tools for the Windows side to read.

CTest gives the environment: TALUN_TEST_EXE (the test program), TALUN_WINE,
TALUN_BUILD_DIR, WINEPREFIX, HOME.
"""
import os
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
