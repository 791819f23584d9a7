"""The shared registrations of yqis.dll, one export at a time, judged with
`wine reg query` in a Wine prefix of their own: reference-counted keys of
two products, the audio CD AutoPlay action, file extensions given back,
the plug-in cache checksums, the empty interface keys and the removal of
empty subtrees.  Hostile names (registry values and arguments that would
name other keys: "", names with "\\", "CLSID") delete nothing."""
import talun_interop as ti
import talun_setup as ts

UNINSTALL = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
MAKER = r"HKLM\SOFTWARE\Halvorn Ostrel"
LMAKER = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn Ostrel"
LUNINSTALL = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
PREFIX = "HalvornOstrelTalun1.0"


def results(answers):
    return [a["result"] for a in answers]


def check_refcounts(p):
    a = p.call(ts.YQIS, ["YQSetup_SetRefcountedKey", "s:Talun 1.0", "s:Shared Codecs", "i:1"],
               ["YQSetup_SetRefcountedKey", "s:Other Product", "s:Shared Codecs", "i:2"],
               ["YQSetup_SetRefcountedKey", "s:Talun 1.0", "s:Talun Only", "i:1"],
               # Names that stand for no single key of their own.
               ["YQSetup_SetRefcountedKey", "s:Talun 1.0", "s:", "i:4"],
               ["YQSetup_SetRefcountedKey", "s:Talun 1.0", "s:CD Interface\\Deep", "i:4"],
               ["YQSetup_SetRefcountedKey", "s:", "s:Shared Codecs", "i:4"],
               ["YQSetup_SetRefcountedKey", "s:Other Product\\RefcountList", "s:Shared Codecs", "i:4"])
    ti.check(results(a) == [1, 1, 1, 0, 0, 0, 0], "counting answers %s" % results(a))
    shared = p.query(MAKER + "\\Shared Codecs")
    ti.check(shared == {"Refcount": ("REG_DWORD", "0x3")}, "two products count the shared key: %s" % shared)
    ti.check(p.query(UNINSTALL + "\\Talun 1.0\\RefcountList") ==
             {"Shared Codecs": ("REG_DWORD", "0x1"), "Talun Only": ("REG_DWORD", "0x1")},
             "the product's list of counted keys")
    ti.check(p.query(MAKER) == {}, "the maker's key gains no Refcount of its own: %s" % p.query(MAKER))
    ti.check(not p.exists(MAKER + "\\CD Interface\\Deep"), "no key made below another")

    a = p.call(ts.YQIS, ["YQSetup_RemoveRefcountedKeys", "s:Talun 1.0"])
    ti.check(a[0]["result"] == 0, "removing the first product: %d" % a[0]["result"])
    ti.check(p.query(MAKER + "\\Shared Codecs") == {"Refcount": ("REG_DWORD", "0x2")}, "the other product's bit stays")
    ti.check(not p.exists(MAKER + "\\Talun Only"), "a key only the product counted is deleted")
    ti.check(not p.exists(UNINSTALL + "\\Talun 1.0\\RefcountList"), "the product's list is deleted")
    a = p.call(ts.YQIS, ["YQSetup_RemoveRefcountedKeys", "s:Other Product"],
               ["YQSetup_RemoveRefcountedKeys", "s:Other Product"])
    ti.check(results(a) == [0, 1], "removing the second product, then again: %s" % results(a))
    ti.check(not p.exists(MAKER + "\\Shared Codecs"), "the shared key goes with its last product")
    ti.check(not p.exists(UNINSTALL + "\\Other Product\\RefcountList"), "both lists are gone")

    # A Refcount of another type is left alone and refuses the count.
    p.load('[%s\\Odd Key]\n"Refcount"="3"\n' % LMAKER)
    a = p.call(ts.YQIS, ["YQSetup_SetRefcountedKey", "s:Talun 1.0", "s:Odd Key", "i:1"])
    ti.check(a[0]["result"] == 0 and p.query(MAKER + "\\Odd Key") == {"Refcount": ("REG_SZ", "3")},
             "a text Refcount is not counted")

    # A product's list whose value names reach other keys: the default value
    # (the maker's key itself) and a name with a "\".
    p.load('[%s]\n"Refcount"=dword:00000001\n'
           '[%s\\Victim\\Deep]\n"Refcount"=dword:00000001\n'
           '[%s\\Counted]\n"Refcount"=dword:00000001\n'
           '[%s\\Hostile\\RefcountList]\n@=dword:00000001\n"Victim\\\\Deep"=dword:00000001\n'
           '"Counted"=dword:00000001\n"Text"="1"\n' % (LMAKER, LMAKER, LMAKER, LUNINSTALL))
    before = p.export(MAKER + "\\Victim")
    a = p.call(ts.YQIS, ["YQSetup_RemoveRefcountedKeys", "s:Hostile"])
    ti.check(p.query(MAKER) == {"Refcount": ("REG_DWORD", "0x1")}, "the maker's key is kept")
    ti.check(p.export(MAKER + "\\Victim") == before, "a key below another shared key is kept")
    ti.check(not p.exists(MAKER + "\\Counted"), "the list's own shared key is deleted")
    ti.check(a[0]["result"] == 0 and not p.exists(UNINSTALL + "\\Hostile\\RefcountList"), "the list is deleted")
    p.reg("delete", MAKER, "/v", "Refcount", "/f")
    p.reg("delete", MAKER + "\\Victim", "/f")
    p.reg("delete", MAKER + "\\Odd Key", "/f")


def check_autoplay(p):
    p.load('[HKEY_CLASSES_ROOT\\AudioCD\\shell]\n@="play"\n[HKEY_CLASSES_ROOT\\AudioCD\\shell\\play\\command]\n'
           '@="player.exe %1"\n')
    p.call(ts.YQIS, ["RegisterAutoInsertTag", "s:Talun 1.0"], ["RegisterAutoInsertTag", "s:Talun 1.0"])
    # The script writes the action's own key.
    p.load('[HKEY_CLASSES_ROOT\\AudioCD\\shell\\%s\\command]\n@="talun.exe /cd"\n' % PREFIX)
    shell = p.query(r"HKCR\AudioCD\shell")
    ti.check(shell == {"(Default)": ("REG_SZ", PREFIX), "YqPrevious": ("REG_SZ", "play")},
             "registering twice keeps the first previous action: %s" % shell)
    # Names that are no key name change nothing.
    before = p.export(r"HKCR\AudioCD")
    p.call(ts.YQIS, ["UnregisterAutoInsertTag", "s:"], ["UnregisterAutoInsertTag", "s:Talun 1.0\\command"],
           ["RegisterAutoInsertTag", "s:"])
    ti.check(p.export(r"HKCR\AudioCD") == before, "hostile action names leave AutoPlay alone")
    p.call(ts.YQIS, ["UnregisterAutoInsertTag", "s:Talun 1.0"])
    shell = p.query(r"HKCR\AudioCD\shell")
    ti.check(shell == {"(Default)": ("REG_SZ", "play")}, "the previous action is back: %s" % shell)
    ti.check(not p.exists(r"HKCR\AudioCD\shell" + "\\" + PREFIX), "the action's key is gone")
    ti.check(p.query(r"HKCR\AudioCD\shell\play\command") == {"(Default)": ("REG_SZ", "player.exe %1")},
             "the previous action's key is kept")


def check_extensions(p):
    cls = PREFIX + "File"
    p.load('[HKEY_CLASSES_ROOT\\.talx]\n@="%s.talx"\n[HKEY_CLASSES_ROOT\\%s.talx\\shell\\open\\command]\n@="t %%1"\n'
           '[HKEY_CLASSES_ROOT\\.wav]\n@="%s.wav"\n"YqPrevious"="soundrec"\n'
           '[HKEY_CLASSES_ROOT\\.wav\\OpenWithProgids]\n"soundrec"=""\n'
           '[HKEY_CLASSES_ROOT\\%s.wav\\shell\\open\\command]\n@="t %%1"\n'
           '[HKEY_CLASSES_ROOT\\.mp3]\n@="OtherPlayer.mp3"\n"YqPrevious"="oldmp3"\n'
           '[HKEY_CLASSES_ROOT\\%s.mp3]\n@="ours"\n'
           '[HKEY_CLASSES_ROOT\\.bare]\n"Content Type"="x/bare"\n'
           # The product's list, with names that are no extension's key.
           '[%s\\Talun 1.0\\Extensions]\n".talx"=""\n".wav"=""\n".mp3"=""\n".bare"=""\n@=""\n"CLSID"=""\n'
           '"txtfile"=""\n".x\\\\shell"=""\n"."=""\n'
           '[HKEY_CLASSES_ROOT\\txtfile]\n@="Text Document"\n'
           '[HKEY_CLASSES_ROOT\\.x\\shell\\open]\n@="kept"\n'
           '[HKEY_CLASSES_ROOT\\CLSID\\{7A1E0002-0000-4000-8000-000000000001}]\n@="probe"\n'
           % (cls, cls, cls, cls, cls, LUNINSTALL))
    wav_before = p.query(r"HKCR\.wav")
    keep = {k: p.export(k) for k in [r"HKCR\txtfile", r"HKCR\.x", r"HKCR\CLSID\{7A1E0002-0000-4000-8000-000000000001}",
                                     r"HKCR\.mp3", r"HKCR\.bare"]}
    p.call(ts.YQIS, ["UnregisterExtensions", "s:Talun 1.0"],
           ["UnregisterSpecificExtension", "s:", "s:.talx"], ["UnregisterSpecificExtension", "s:" + PREFIX, "s:"],
           ["UnregisterSpecificExtension", "s:" + PREFIX, "s:CLSID"])
    ti.check(not p.exists(r"HKCR\.talx") and not p.exists("HKCR\\%s.talx" % cls),
             "an extension the product made is deleted with its class")
    wav = p.query(r"HKCR\.wav")
    ti.check(wav.get("(Default)") == ("REG_SZ", "soundrec") and "YqPrevious" not in wav,
             "the extension is given back to its class: %s" % wav)
    ti.check(wav.get("Content Type") == wav_before.get("Content Type"), "the extension's other values stay")
    ti.check(p.query(r"HKCR\.wav\OpenWithProgids") == {"soundrec": ("REG_SZ", "")}, "the extension's other keys stay")
    ti.check(not p.exists("HKCR\\%s.wav" % cls), "the product's class of it is gone")
    ti.check(not p.exists("HKCR\\%s.mp3" % cls), "the class of an extension taken over since is gone")
    for key, text in keep.items():
        ti.check(text is not None and p.export(key) == text, "%s is left as it was" % key)
    ti.check(p.exists(r"HKCR\CLSID"), "HKCR\\CLSID is kept")


def check_maker_keys(p):
    p.load('[%s\\DXCache]\n"CheckSumAM1Track"=hex:01,02\n"CheckSumDX5Track"=hex:03\n"CheckSumAM1"=hex:04\n'
           '[%s\\CD Interface\\Devices\\Empty]\n[%s\\MDM Interface\\Ports]\n"Port"="1"\n'
           '[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\CD Interface\\Empty]\n'
           '[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\MDM Interface\\Empty]\n' % (LMAKER, LMAKER, LMAKER))
    a = p.call(ts.YQIS, ["YqUninstall_RefreshPlugIns"], ["YQSetup_RemoveCDInterface"])
    ti.check(p.query(MAKER + "\\DXCache") == {"CheckSumAM1": ("REG_BINARY", "04")},
             "only the plug-in caches' checksums are deleted: %s" % p.query(MAKER + "\\DXCache"))
    ti.check(not p.exists(MAKER + "\\CD Interface") and not p.exists(r"HKCU\Software\Halvorn Ostrel\CD Interface"),
             "the empty CD Interface keys are deleted")
    ti.check(not p.exists(r"HKCU\Software\Halvorn Ostrel"),
             "the user's maker key, with no value in its tree, goes with it")
    ti.check(a[1]["result"] == 1 and p.exists(MAKER), "the maker's key holds values: kept, result 1")
    a = p.call(ts.YQIS, ["YQSetup_RemoveMDMInterface"])
    ti.check(p.query(MAKER + "\\MDM Interface\\Ports") == {"Port": ("REG_SZ", "1")}, "an interface key with values stays")
    ti.check(a[0]["result"] == 1, "MDM: the maker's key still holds values")
    p.reg("delete", MAKER + "\\MDM Interface\\Ports", "/v", "Port", "/f")
    p.reg("delete", MAKER + "\\DXCache", "/f")
    p.reg("delete", MAKER + "\\Odd Key", "/f")
    a = p.call(ts.YQIS, ["YQSetup_RemoveMDMInterface"])
    ti.check(a[0]["result"] == 0 and not p.exists(MAKER), "an empty maker's key is deleted: %d, %s"
             % (a[0]["result"], p.export(MAKER)))


def check_key_clean(p):
    base = "HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Clean"
    p.load("[%s]\n\"own\"=\"1\"\n[%s\\e1]\n[%s\\e2\\x\\y]\n[%s\\e3]\n[%s\\v1\\deep]\n\"v\"=\"1\"\n"
           "[%s\\v2]\n@=\"1\"\n[%s\\e4]\n" % ((base,) * 7))
    a = p.call(ts.YQIS, ["YqUninstall_KeyClean", "k:HKCU", "s:Software\\TalunSetupTest\\Clean"],
               ["YqUninstall_KeyClean", "k:HKCU", "s:Software\\TalunSetupTest\\Missing"])
    ti.check(results(a) == [0, 2], "cleaning a key, and a missing one: %s" % results(a))
    short = r"HKCU\Software\TalunSetupTest\Clean"
    gone = [k for k in ["e1", "e2", "e3", "e4"] if p.exists(short + "\\" + k)]
    ti.check(not gone, "every empty subtree is deleted, also those in a row: %s stayed" % gone)
    ti.check(p.exists(short + "\\v1\\deep") and p.exists(short + "\\v2"), "subtrees with values stay")
    ti.check(p.query(short) == {"own": ("REG_SZ", "1")}, "the key itself keeps its values")


prefix = ts.Prefix("setup_registrations")
try:
    check_refcounts(prefix)
    check_autoplay(prefix)
    check_extensions(prefix)
    check_maker_keys(prefix)
    check_key_clean(prefix)
finally:
    prefix.remove()
ti.finish()
