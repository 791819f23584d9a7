"""The uninstall driver of yqunis.dll (and yqis.dll), started as the
uninstaller program is: the install steps (the libraries' registrations and
what the installation script writes) and then UninstInitialize leave every
key the registrations name as it was before the install (a before/after
diff of `wine reg export`); the dependents' uninstalls run with their log
files; command lines and registry values that name other keys or change
the dependents' command lines delete and run nothing."""
import os

import talun_interop as ti
import talun_setup as ts

UNINSTALL = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
LUNINSTALL = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
MAKER = r"HKLM\SOFTWARE\Halvorn Ostrel"
LMAKER = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn Ostrel"
PRODUCT = "Talun 1.0"
PREFIX = "HalvornOstrelTalun1.0"
CLS = PREFIX + "File"
# The keys the registrations and the uninstall steps name.
KEYS = [r"HKCR\.talx", r"HKCR\.wav", r"HKCR\.mp3", "HKCR\\%s.talx" % CLS, "HKCR\\%s.wav" % CLS,
        r"HKCR\AudioCD", MAKER, r"HKCU\Software\Halvorn Ostrel", UNINSTALL + "\\" + PRODUCT + "\\RefcountList",
        UNINSTALL + r"\Other Product", UNINSTALL + r"\Victim"]


def snapshot(p):
    return {k: p.export(k) for k in KEYS}


def compare(p, before, what):
    after = snapshot(p)
    for key in KEYS:
        ti.check(before[key] == after[key], "%s: %s changed:\nbefore %s\nafter %s" % (what, key, before[key], after[key]))


def reg_text(path):
    return ti.win_path(path).replace("\\", "\\\\")


def check_exports():
    names = ts.exports_of(os.path.join(ts.BIN, "yqunis.dll"))
    ti.check(sorted(names) == ["UninstInitialize", "UninstUnInitialize"], "yqunis exports the driver only: %s" % names)


def setup_world(p):
    """What the machine holds before the product is installed: another
    product of the maker sharing a key, previous owners of .wav, .mp3 and
    the AutoPlay action, and the kernel's plug-in cache."""
    p.load('[HKEY_CLASSES_ROOT\\AudioCD\\shell]\n@="play"\n[HKEY_CLASSES_ROOT\\AudioCD\\shell\\play\\command]\n'
           '@="player.exe %%1"\n'
           '[HKEY_CLASSES_ROOT\\.wav]\n@="soundrec"\n[HKEY_CLASSES_ROOT\\.wav\\OpenWithProgids]\n"soundrec"=""\n'
           '[HKEY_CLASSES_ROOT\\.mp3]\n@="oldmp3"\n'
           '[%s\\Shared Codecs]\n"Refcount"=dword:00000002\n'
           '[%s\\Other Product\\RefcountList]\n"Shared Codecs"=dword:00000002\n'
           '[%s\\DXCache]\n"CheckSumAM1"=hex:01,02,03,04\n' % (LMAKER, LUNINSTALL, LMAKER))


def install(p, logs):
    """The install steps: the registrations through yqis, and what the
    installation script writes itself."""
    p.load('[HKEY_CLASSES_ROOT\\.talx]\n@="%s.talx"\n[HKEY_CLASSES_ROOT\\%s.talx\\shell\\open\\command]\n@="t %%1"\n'
           '[HKEY_CLASSES_ROOT\\.wav]\n@="%s.wav"\n"YqPrevious"="soundrec"\n'
           '[HKEY_CLASSES_ROOT\\%s.wav\\shell\\open\\command]\n@="t %%1"\n'
           '[HKEY_CLASSES_ROOT\\AudioCD\\shell\\%s\\command]\n@="talun.exe /cd"\n'
           '[%s\\%s\\Extensions]\n".talx"=""\n".wav"=""\n'
           '[%s\\%s\\Dependents]\n"one"="%s"\n"spaced"="%s"\n"quoted"="%s"\n"missing"="%s"\n"number"=dword:00000001\n'
           '[%s\\DXCache]\n"CheckSumAM1Track"=hex:05\n"CheckSumDX5Track"=hex:06\n'
           '[%s\\CD Interface\\Drives]\n[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\MDM Interface\\Ports]\n'
           % (CLS, CLS, CLS, CLS, PREFIX, LUNINSTALL, PRODUCT, LUNINSTALL, PRODUCT,
              reg_text(logs["one"]), reg_text(logs["spaced"]),
              reg_text(logs["one"]) + '\\" -x \\"' + reg_text(logs["spaced"]), reg_text(logs["missing"]),
              LMAKER, LMAKER))
    a = p.call(ts.YQIS, ["YQSetup_SetRefcountedKey", "s:" + PRODUCT, "s:Shared Codecs", "i:1"],
               ["YQSetup_SetRefcountedKey", "s:" + PRODUCT, "s:Talun Plug-ins", "i:1"],
               ["RegisterAutoInsertTag", "s:" + PRODUCT])
    ti.check([x["result"] for x in a[:2]] == [1, 1], "the shared keys are counted")
    ti.check(p.query(MAKER + "\\Shared Codecs") == {"Refcount": ("REG_DWORD", "0x3")}, "both products count a key")
    ti.check(p.query(r"HKCR\AudioCD\shell").get("(Default)") == ("REG_SZ", PREFIX), "the product plays audio CDs")


def uninstaller_line(p, product_part):
    driver = ti.win_path(ts.DRIVER)
    return '"%s" -f"%s"%s' % (driver, ti.win_path(p.path("talun.isu")), product_part)


def dependents_run(p):
    path = p.path("dependents.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="latin-1") as f:
        lines = [line.rstrip("\r\n") for line in f]
    os.remove(path)
    return lines


def check_uninstall(p):
    logs = {"one": p.path("dep1.isu"), "spaced": p.path("dep two.isu"), "missing": p.path("gone.isu")}
    for key in ("one", "spaced"):
        with open(logs[key], "w") as f:
            f.write("log")
    setup_world(p)
    before = snapshot(p)
    install(p, logs)
    out = p.spawn(uninstaller_line(p, ' -z"%s"' % PRODUCT), ts.YQUNIS)
    ti.check("UninstInitialize result=0" in out and "UninstUnInitialize result=0" in out,
             "the driver answers 0: %s" % out)
    compare(p, before, "install then uninstall")
    driver = ti.win_path(ts.DRIVER)
    expected = ['"%s" -y -f"%s"' % (driver, ti.win_path(logs["one"])),
                '"%s" -y -f"%s"' % (driver, ti.win_path(logs["spaced"]))]
    ran = dependents_run(p)
    ti.check(ran == expected, "the dependents' uninstalls run with their log files, nothing else:\n%s\n%s"
             % (ran, expected))


def check_hostile(p):
    """Command lines whose product names other keys, or none: only the
    steps that concern no product run, and here they find nothing to do."""
    # Another product's keys that a product name with a "\" would reach.
    p.load('[%s\\Victim Key]\n"Refcount"=dword:00000001\n'
           '[%s\\Victim\\Nested\\RefcountList]\n"Victim Key"=dword:00000001\n'
           '[%s\\Victim\\Nested\\Extensions]\n".wav"=""\n'
           '[%s\\Victim\\Nested\\Dependents]\n"one"="%s"\n'
           '[%s\\CD Interface]\n"Drive"="D:"\n[%s\\MDM Interface]\n"Port"="1"\n'
           '[HKEY_CLASSES_ROOT\\HalvornOstrelVictim\\NestedFile.wav]\n@="victim"\n'
           '[HKEY_CLASSES_ROOT\\.wav]\n@="HalvornOstrelVictim\\\\NestedFile.wav"\n'
           % (LMAKER, LUNINSTALL, LUNINSTALL, LUNINSTALL, reg_text(p.path("dep1.isu")), LMAKER, LMAKER))
    KEYS.append(r"HKCR\HalvornOstrelVictim")
    before = snapshot(p)
    for dll, part in [(ts.YQUNIS, ' -z"Victim\\Nested"'), (ts.YQIS, " -zVictim\\Nested"), (ts.YQUNIS, ""),
                      (ts.YQUNIS, ' -z""'), (ts.YQIS, " -z" + "L" * 300), (ts.YQUNIS, " -z\"\\\"")]:
        out = p.spawn(uninstaller_line(p, part), dll)
        ti.check("UninstInitialize result=0" in out, "the driver answers 0 for %r: %s" % (part, out))
        compare(p, before, "uninstall with %r" % part)
        ti.check(dependents_run(p) == [], "no dependent runs for %r" % part)


prefix = ts.Prefix("setup_uninstall")
try:
    check_exports()
    check_uninstall(prefix)
    check_hostile(prefix)
finally:
    prefix.remove()
ti.finish()
