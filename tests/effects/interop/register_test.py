"""regsvr32 registers yqcorv1's eight classes as in-process servers and its
four filters in the DirectShow filter category (checked with wine reg
query); unregistering removes all of them again."""
import os
import subprocess

import talun_interop as ti

WINE = os.environ.get("TALUN_WINE", "wine")
DLL = ti.win_path(os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "yqcorv1.dll"))
CATEGORY = r"HKCR\CLSID\{083863F1-70DE-11d0-BD40-00A0C911CE86}\Instance"
FILTERS = {
    "{23C9F225-40EC-11D2-9D36-00C04F8EDC1E}": "Halvorn Ostrel Track Compressor",
    "{8CB69A0A-10E8-11D2-9B89-00104B8D13C2}": "Halvorn Ostrel Track EQ",
    "{260DF3E1-AC77-11D2-9E93-00C04F68BE44}": "Halvorn Ostrel Dither",
    "{869419DD-501F-11D3-8CDC-00C04F6B8E4C}": "Halvorn Ostrel Track Noise Gate",
}
CLASSES = {
    "{23C9F225-40EC-11D2-9D36-00C04F8EDC1E}": "Halvorn Ostrel Corvane Compressor",
    "{23C9F227-40EC-11D2-9D36-00C04F8EDC1E}": "YqTComp Property Page",
    "{8CB69A0A-10E8-11D2-9B89-00104B8D13C2}": "Halvorn Ostrel Corvane EQ",
    "{8CB69A0B-10E8-11D2-9B89-00104B8D13C2}": "YqTEQ Property Page",
    "{260DF3E1-AC77-11D2-9E93-00C04F68BE44}": "Halvorn Ostrel Dither",
    "{260DF3E2-AC77-11D2-9E93-00C04F68BE44}": "YqDither Property Page",
    "{869419DD-501F-11D3-8CDC-00C04F6B8E4C}": "Halvorn Ostrel Corvane Noise Gate",
    "{869419DE-501F-11D3-8CDC-00C04F6B8E4C}": "YqTNoisg Property Page",
}


def reg_query(key):
    proc = subprocess.run([WINE, "reg", "query", key, "/s"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, timeout=60)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


def regsvr32(*flags):
    proc = subprocess.run([WINE, "regsvr32", "/s"] + list(flags) + [DLL], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=120)
    return proc.returncode


try:
    ti.check(regsvr32() == 0, "regsvr32 registers")
    for clsid, name in CLASSES.items():
        rc, text = reg_query("HKCR\\CLSID\\" + clsid)
        ti.check(rc == 0 and name in text, "%s registered as %s" % (clsid, name))
        ti.check("yqcorv1.dll" in text.lower() and "Both" in text, "%s: in-process server, both threading" % clsid)
    for clsid, name in FILTERS.items():
        rc, text = reg_query(CATEGORY + "\\" + clsid)
        ti.check(rc == 0 and name in text, "filter category entry %s (%s)" % (clsid, name))
        ti.check("FilterData" in text, "%s: mapper data" % clsid)
finally:
    ti.check(regsvr32("/u") == 0, "regsvr32 /u unregisters")
for clsid in CLASSES:
    rc, _ = reg_query("HKCR\\CLSID\\" + clsid)
    ti.check(rc != 0, "%s removed" % clsid)
for clsid in FILTERS:
    rc, _ = reg_query(CATEGORY + "\\" + clsid)
    ti.check(rc != 0, "category entry %s removed" % clsid)
ti.finish()
