"""The README's run command sets up the whole product in a fresh Wine prefix
as installing it would.

scripts/run.sh runs with a prefix that does not exist yet (TALUN_WINEPREFIX)
and renders the example project without a window; it must end with code 0
and leave the WAV file.  Wine's registry tool then finds, in that prefix,
the product's COM servers registered as in-process servers of their own
files: the kernel's class (talunk.dll), the media reader's class (darvix.dll,
which names its class and makes its objects itself),
and the track effects' four filters with their pages (yqcorv1.dll), the
filters also in the DirectShow filter category, where the program's
plug-in list finds them at its first start.  Every library of the product
is there beside the program."""
import os
import shutil
import subprocess

import talun_interop as t

WINE = os.environ.get("TALUN_WINE", "wine")
SERVERS = {
    "{B412860B-702E-11D1-8253-00009290DD44}": "talunk.dll",
    "{8831E674-589B-11D2-89ED-00C04F8EF356}": "talun directshow media reader",  # its class, no server
    "{23C9F225-40EC-11D2-9D36-00C04F8EDC1E}": "yqcorv1.dll",  # compressor
    "{8CB69A0A-10E8-11D2-9B89-00104B8D13C2}": "yqcorv1.dll",  # EQ
    "{8CB69A0B-10E8-11D2-9B89-00104B8D13C2}": "yqcorv1.dll",  # EQ page
    "{260DF3E1-AC77-11D2-9E93-00C04F68BE44}": "yqcorv1.dll",  # dither
    "{869419DD-501F-11D3-8CDC-00C04F6B8E4C}": "yqcorv1.dll",  # noise gate
}
FILTERS = ["{23C9F225-40EC-11D2-9D36-00C04F8EDC1E}", "{8CB69A0A-10E8-11D2-9B89-00104B8D13C2}",
           "{260DF3E1-AC77-11D2-9E93-00C04F68BE44}", "{869419DD-501F-11D3-8CDC-00C04F6B8E4C}"]
CATEGORY = r"HKCR\CLSID\{083863F1-70DE-11d0-BD40-00A0C911CE86}\Instance"
LIBRARIES = ["talun.exe", "talunk.dll", "yqfileio.dll", "darvix.dll", "pravex.dll", "yqcorv1.dll", "yqis.dll",
             "yqunis.dll"]


def query(env, key):
    proc = subprocess.run([WINE, "reg", "query", key, "/s"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


def main():
    build = os.environ["TALUN_BUILD_DIR"]
    source = os.environ["TALUN_SOURCE_DIR"]
    out = t.scratch_dir("runsetup")
    prefix = os.path.join(out, "prefix")
    os.symlink(os.path.join(source, "examples"), os.path.join(out, "examples"))
    env = dict(os.environ)
    env.update({"TALUN_WINEPREFIX": prefix, "TALUN_HOME": os.path.join(out, "home"),
                "TALUN_SOUND_SINK": os.path.join(out, "sound", "out.raw"), "WINEPREFIX": prefix})
    saved = dict(os.environ)
    os.environ.update(env)
    try:
        code, text = t.run_program(["/NOWINDOW", "/OPEN:examples/demo.tal", "/RENDERAS:out.wav", "/EXIT"], out,
                                   timeout=240)
        if not t.check(code == 0 and os.path.exists(os.path.join(out, "out.wav")),
                       "run.sh renders the example from a fresh prefix (exit %d)" % code):
            print(text)
        t.check(os.path.exists(os.path.join(prefix, "system.reg")), "run.sh made the prefix")
        for clsid, dll in SERVERS.items():
            rc, listing = query(env, "HKCR\\CLSID\\" + clsid)
            t.check(rc == 0 and dll in listing.lower(), "%s is registered (%s)" % (clsid, dll))
        for clsid in FILTERS:
            rc, listing = query(env, CATEGORY + "\\" + clsid)
            t.check(rc == 0 and "FilterData" in listing, "filter %s is in the DirectShow category" % clsid)
        for name in LIBRARIES:
            t.check(os.path.exists(os.path.join(build, "bin", name)), "%s is built" % name)
    finally:
        # The prefix's own wineserver, which the set-up keeps running, ends with the test.
        server = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        subprocess.run([server, "-k"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The prefix is large; it goes with its server.
        shutil.rmtree(prefix, ignore_errors=True)
        os.environ.clear()
        os.environ.update(saved)
    t.finish()


main()
