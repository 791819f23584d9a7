"""A Wine prefix of a test's own, with registry changes of its own.

A test run in a world of its own (tests/isolate.sh) has its prefix already
and uses it.  Otherwise the prefix's files are shared with the build's
prefix by hard links; the registry hives, which the test changes, are
copied.  run() imports a
REGEDIT4 text into it, runs a Windows test filter there and stops the
prefix's wineserver."""
import os
import shutil
import subprocess
import time
from talun_interop import run_windows, fail

WINE = os.environ.get("TALUN_WINE", "wine")
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def _link(src, dst):
    # Other tests make and remove temporary files in the shared prefix while
    # it is linked: a file that goes meanwhile is not needed here.
    try:
        os.link(src, dst)
    except FileNotFoundError:
        pass


def make(out_dir):
    base = os.environ["WINEPREFIX"]
    if os.environ.get("TALUN_WINEPREFIX") == base:
        return base
    prefix = os.path.join(out_dir, "prefix")
    try:
        shutil.copytree(base, prefix, symlinks=True, copy_function=_link, dirs_exist_ok=True)
    except shutil.Error as e:
        real = [err for err in e.args[0] if "No such file or directory" not in str(err[-1])]
        if real:
            raise
    for hive in ("system.reg", "user.reg", "userdef.reg"):
        src = os.path.join(base, hive)
        if os.path.exists(src):
            os.remove(os.path.join(prefix, hive))
            shutil.copy2(src, os.path.join(prefix, hive))
    return prefix


def import_reg(prefix, reg_file):
    """Imports a REGEDIT4 file into the prefix with the system's regedit.
    The first program of a fresh prefix can lose the start of regedit to
    the prefix's own services starting (ShellExecuteEx answers an internal
    error): it is tried again, a few times."""
    env = dict(os.environ, WINEPREFIX=prefix)
    text = ""
    for attempt in range(4):
        proc = subprocess.run([WINE, "regedit", "/S", "Z:" + reg_file.replace("/", "\\")],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if proc.returncode == 0:
            return
        text = proc.stdout.decode("utf-8", "replace")
        time.sleep(1 + attempt)
    fail("regedit failed: " + text)


def remove(prefix):
    """Removes a prefix that make() made; the test's own prefix of a test run
    in a world of its own goes with that world."""
    if prefix != os.environ.get("TALUN_WINEPREFIX"):
        shutil.rmtree(prefix, ignore_errors=True)


def run(out_dir, reg_text, gtest_filter):
    """Makes the prefix, imports reg_text, runs the filter; returns the prefix."""
    prefix = make(out_dir)
    reg_file = os.path.join(out_dir, "settings.reg")
    with open(reg_file, "w", encoding="utf-8") as f:
        f.write(reg_text)
    env = {"WINEPREFIX": prefix}
    try:
        import_reg(prefix, reg_file)
        run_windows(gtest_filter, out_dir, extra_env=env)
    finally:
        subprocess.run([WINESERVER, "-k"], env=dict(os.environ, **env), check=False)
    return prefix
