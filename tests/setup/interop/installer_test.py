"""The installer helpers of yqis.dll, run by the driver program in a Wine
prefix of their own: version numbers, running a program and waiting for it
(exit codes from cmd and the driver itself), folder sizes against python's
own walk of the tree, blanks removed, running programs, a class's server
file, key trees with values, copies and renames, registry saves and the
Session Manager's pending renames (their registry values: Wine acts on
them only when it starts)."""
import os
import shutil

import talun_interop as ti
import talun_setup as ts

EXPECTED_EXPORTS = {
    "YQSetup_GetInternalBuildNum", "YQSetup_GetInternalMajorVerNum", "YQSetup_GetInternalMinorVerNum",
    "YQSetup_GetVersionNum", "YQSetup_DetectDxmedia", "YQSetup_SilentRunExternalWait", "YQSetup_GetCopyFileSize",
    "YQSetup_CopyFile", "YqRenameDirectory", "YQSetup_RemoveSpaces", "YQSetup_CheckIfAppIsRunning",
    "YQSetup_CheckIfAppIsRunningEx", "YQSetup_GetDLLPathFromCLSID", "YQSetup_RegSaveKey", "YQSetup_RegRestoreKey",
    "YQSetup_RegKeySubKeyValueExist", "YQSetup_BackupPendingFileRename", "YQSetup_RestorePendingFileRename",
    "YQSetup_SetRefcountedKey", "YQSetup_RemoveRefcountedKeys", "RegisterAutoInsertTag", "UnregisterAutoInsertTag",
    "UnregisterSpecificExtension", "UnregisterExtensions", "YqUninstall_RefreshPlugIns", "YQSetup_RemoveCDInterface",
    "YQSetup_RemoveMDMInterface", "YqUninstall_KeyClean", "UninstInitialize", "UninstUnInitialize",
}
SESSION = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager"
PENDING = "PendingFileRenameOperations"
POSTPONED = "PostponedFileRenameOperations"


def w(path):
    return ti.win_path(path)


def multi(*strings):
    """A multi-string's bytes: each string ended, then the list."""
    return b"".join(s.encode("latin-1") + b"\0" for s in strings) + b"\0"


def hex7(data):
    return "hex(7):" + ",".join("%02x" % b for b in data)


def check_exports():
    names = set(ts.exports_of(os.path.join(ts.BIN, "yqis.dll")))
    ti.check(names == EXPECTED_EXPORTS, "yqis exports: missing %s, extra %s"
             % (sorted(EXPECTED_EXPORTS - names), sorted(names - EXPECTED_EXPORTS)))


def check_versions(p):
    a = p.call(ts.YQIS, ["YQSetup_GetInternalBuildNum"], ["YQSetup_GetInternalMajorVerNum"],
               ["YQSetup_GetInternalMinorVerNum"], ["YQSetup_GetVersionNum", "b:32"], ["YQSetup_DetectDxmedia"])
    ti.check([x["result"] for x in a] == [208, 1, 0, 208, 1], "version numbers: %s" % [x["result"] for x in a])
    ti.check(a[3].get("buf0") == "1.0.0.208", "version text: %r" % a[3].get("buf0"))


def check_run(p):
    # A planted program at the shorter path of an unquoted path with blanks.
    spaced = p.path("a b")
    os.makedirs(spaced)
    shutil.copy(ts.DRIVER, os.path.join(spaced, "setupdriver.exe"))
    shutil.copy(ts.DRIVER, p.path("a.exe"))
    real = w(os.path.join(spaced, "setupdriver.exe"))
    cases = [
        # command line, exit code, error text (None: left as it was)
        ("cmd /c exit 0", 0, None),
        ("cmd /c exit 3010", 3010, None),
        ("cmd /c exit 5", 5, "access denied"),
        # The code of a process still running: the wait ends all the same.
        ("cmd /c exit 259", 259, None),
        ('"%s" exit 7' % real, 7, None),
        ("%s exit 7" % real, 7, None),
        ("%s exit 0" % w(p.path("a.exe")), 99, None),
        (w(p.path("missing.exe")), 0x80004005, "not found"),
        ("", 0x80004005, "not found"),
    ]
    a = p.call(ts.YQIS, *[["YQSetup_SilentRunExternalWait", "s:" + c[0], "b:260:untouched"] for c in cases])
    for (line, code, text), ans in zip(cases, a):
        ti.check(ans["result"] == code, "run %r: exit code %d, expected %d" % (line, ans["result"], code))
        if code in (0, 3010):
            ti.check(ans.get("buf1") == "untouched", "run %r: error text %r" % (line, ans.get("buf1")))
        elif text:
            ti.check(text in ans.get("buf1", "").lower(), "run %r: error text %r" % (line, ans.get("buf1")))
        else:
            # The system's message for the code, or nothing when it has none.
            ti.check(ans.get("buf1") != "untouched", "run %r: error text left as it was" % line)


def walk_size(top):
    """The bytes of the tree's files, passing over entries whose names
    begin with a dot, not following links."""
    total = 0
    for root, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not os.path.islink(os.path.join(root, d))]
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files
                     if not f.startswith(".") and not os.path.islink(os.path.join(root, f)))
    return total


def check_sizes(p):
    tree = p.path("tree")
    for rel, size in [("a.bin", 1000), ("sub/b.bin", 3000), ("sub/deeper/c.bin", 77), (".hidden", 500),
                      (".git/objects/d.bin", 4000), ("sub/.dotfile", 9), ("empty/.keep", 0)]:
        os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
        with open(os.path.join(tree, rel), "wb") as f:
            f.write(b"x" * size)
    # A link back to the top: counted once, never followed round.
    os.symlink("..", os.path.join(tree, "sub", "loop"))
    big = p.path("big")
    os.makedirs(big)
    sparse_ok = True
    try:
        with open(os.path.join(big, "huge.bin"), "wb") as f:
            f.truncate(5 << 30)
        with open(os.path.join(big, "small.bin"), "wb") as f:
            f.write(b"y" * 10)
    except OSError:
        sparse_ok = False
    a = p.call(ts.YQIS, ["YQSetup_GetCopyFileSize", "s:" + w(tree)], ["YQSetup_GetCopyFileSize", "s:" + w(tree) + "\\"],
               ["YQSetup_GetCopyFileSize", "s:" + w(p.path("nothing"))], ["YQSetup_GetCopyFileSize", "s:" + w(big)])
    expected = walk_size(tree)
    ti.check(expected == 4077, "the fixture's own size is %d" % expected)
    ti.check(a[0]["result"] == expected, "folder size %d, python counts %d" % (a[0]["result"], expected))
    ti.check(a[1]["result"] == expected, "folder size with a trailing backslash %d" % a[1]["result"])
    ti.check(a[2]["result"] == 0, "a missing folder counts %d" % a[2]["result"])
    if sparse_ok:
        ti.check(a[3]["result"] == 0x7FFFFFFF, "a 5 GB tree answers %d, not the largest count" % a[3]["result"])
    else:
        ti.skip("no room for a 3 GB sparse file")


def check_spaces(p):
    a = p.call(ts.YQIS, ["YQSetup_RemoveSpaces", "s:A B\tC", "i:5"], ["YQSetup_RemoveSpaces", "s:A B C D", "i:3"],
               ["YQSetup_RemoveSpaces", "s:" + "x " * 140, "i:261"], ["YQSetup_RemoveSpaces", "s:  ", "i:2"])
    ti.check(a[0].get("str0") == "AB\tC", "blanks removed, tab kept: %r" % a[0].get("str0"))
    ti.check(a[1].get("str0") == "AB", "only the first 3 characters kept: %r" % a[1].get("str0"))
    ti.check(a[2].get("str0") == "x " * 140, "a length above 260 changes nothing")
    ti.check(a[3].get("str0") == "", "blanks only: %r" % a[3].get("str0"))


def check_running(p):
    program = p.path("prog.exe")
    with open(program, "wb") as f:
        f.write(b"MZ")
    p.load('[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\prog.exe]\n@="%s"\n'
           '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe]\n@="%s"\n'
           % (w(program).replace("\\", "\\\\"), w(p.path("gone.exe")).replace("\\", "\\\\")))
    a = p.call(ts.YQIS, ["YQSetup_CheckIfAppIsRunning", "s:TalunSetupProbe"],
               ["YQSetup_CheckIfAppIsRunningEx", "s:TalunSetupProbe", "s:prog.exe"],
               ["YQSetup_CheckIfAppIsRunningEx", "s:TalunSetupProbe", "s:gone.exe"],
               ["YQSetup_CheckIfAppIsRunningEx", "s:TalunSetupProbe", "s:unknown.exe"],
               ["hold", w(program)],
               ["YQSetup_CheckIfAppIsRunningEx", "s:TalunSetupProbe", "s:prog.exe"],
               ["window", "TalunSetupProbe"],
               ["YQSetup_CheckIfAppIsRunning", "s:TalunSetupProbe"],
               ["YQSetup_CheckIfAppIsRunningEx", "s:TalunSetupProbe", "s:unknown.exe"])
    got = [x["result"] for x in a]
    ti.check(got[4] == 1 and got[6] == 1, "the driver holds the file and makes its window: %s" % got)
    ti.check(got[:4] == [0, 0, 0, 0], "nothing runs before: %s" % got[:4])
    ti.check(got[5] == 1, "a program file held open is running")
    ti.check(got[7:] == [1, 1], "a window of the class is running: %s" % got[7:])


def check_class_paths(p):
    server = p.path("server.dll")
    with open(server, "wb") as f:
        f.write(b"MZ")
    # A library whose code marks every load that runs it, in the system
    # folder of this prefix.
    system = os.path.join(p.env["WINEPREFIX"], "drive_c", "windows", "system32")
    shutil.copy(os.path.join(ts.BIN, "openplugin.dll"), os.path.join(system, "talunprobe.dll"))
    classes = {"{7A1E0001-0000-4000-8000-000000000001}": w(server),
               "{7A1E0001-0000-4000-8000-000000000002}": "ole32.dll",
               "{7A1E0001-0000-4000-8000-000000000003}": "nosuchlibrary.dll",
               "{7A1E0001-0000-4000-8000-000000000004}": "talunprobe.dll"}
    p.load("".join('[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\n@="%s"\n' % (c, v.replace("\\", "\\\\"))
                   for c, v in classes.items()))
    ids = list(classes)
    a = p.call(ts.YQIS, ["YQSetup_GetDLLPathFromCLSID", "s:" + ids[0], "b:260", "i:260"],
               ["YQSetup_GetDLLPathFromCLSID", "s:" + ids[1], "b:260", "i:260"],
               ["YQSetup_GetDLLPathFromCLSID", "s:" + ids[2], "b:260:old", "i:260"],
               ["YQSetup_GetDLLPathFromCLSID", "s:{7A1E0001-0000-4000-8000-0000000000FF}", "b:260:old", "i:260"],
               ["YQSetup_GetDLLPathFromCLSID", "s:" + ids[0], "b:8", "i:8"],
               ["YQSetup_GetDLLPathFromCLSID", "s:" + ids[3], "b:260", "i:260"])
    ti.check(a[0]["result"] == len(w(server)) and a[0].get("buf1") == w(server),
             "a full path comes back as registered: %r" % a[0].get("buf1"))
    ti.check(a[1].get("buf1", "").lower() == "c:\\windows\\system32\\ole32.dll" and a[1]["result"] == len(a[1]["buf1"]),
             "a bare name is found in the system folder: %r" % a[1].get("buf1"))
    ti.check(a[2]["result"] == 0 and a[2].get("buf1") == "", "a library that is nowhere: %r" % a[2].get("buf1"))
    ti.check(a[3]["result"] == 0 and a[3].get("buf1") == "", "an unregistered class: %r" % a[3].get("buf1"))
    ti.check(a[4]["result"] == 7 and a[4].get("buf1") == w(server)[:7], "cut to the buffer: %r" % a[4].get("buf1"))
    ti.check(a[5].get("buf1", "").lower() == "c:\\windows\\system32\\talunprobe.dll",
             "a bare name in the system folder: %r" % a[5].get("buf1"))
    ti.check(not os.path.exists(os.path.join(system, "talunprobe.dll.ran")), "finding a library runs none of its code")


def check_key_trees(p):
    p.load("[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Full\\a\\b\\c]\n\"v\"=dword:00000001\n"
           "[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Empty\\a\\b\\c]\n"
           "[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Empty\\d]\n"
           "[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Top]\n@=\"x\"\n")
    base = "s:Software\\TalunSetupTest\\"
    a = p.call(ts.YQIS, ["YQSetup_RegKeySubKeyValueExist", "k:HKCU", base + "Full"],
               ["YQSetup_RegKeySubKeyValueExist", "k:HKCU", base + "Empty"],
               ["YQSetup_RegKeySubKeyValueExist", "k:HKCU", base + "Missing"],
               ["YQSetup_RegKeySubKeyValueExist", "k:HKCU", base + "Top"])
    ti.check([x["result"] for x in a] == [1, 0, 0, 1], "values in key trees: %s" % [x["result"] for x in a])


def check_files(p):
    src = p.path("copy-src.txt")
    with open(src, "w") as f:
        f.write("talun")
    os.makedirs(p.path("olddir", "inner"))
    a = p.call(ts.YQIS, ["YQSetup_CopyFile", "s:" + w(src), "s:" + w(p.path("copy-dst.txt")), "i:1"],
               ["YQSetup_CopyFile", "s:" + w(src), "s:" + w(p.path("copy-dst.txt")), "i:1"],
               ["YQSetup_CopyFile", "s:" + w(src), "s:" + w(p.path("copy-dst.txt")), "i:0"],
               ["YqRenameDirectory", "s:" + w(p.path("olddir")), "s:" + w(p.path("newdir"))],
               ["YqRenameDirectory", "s:" + w(p.path("olddir")), "s:" + w(p.path("newdir2"))])
    ti.check([x["result"] for x in a[:3]] == [1, 0, 1], "copies: %s" % [x["result"] for x in a[:3]])
    with open(p.path("copy-dst.txt")) as f:
        ti.check(f.read() == "talun", "the copy holds the file")
    ti.check(a[3]["result"] == 0 and os.path.isdir(p.path("newdir", "inner")), "a folder renamed")
    ti.check(a[4]["result"] == -1, "renaming a folder that is gone answers -1, not 0")


def check_save(p):
    p.load("[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Saved]\n\"Count\"=dword:0000002a\n"
           "[HKEY_CURRENT_USER\\Software\\TalunSetupTest\\Saved\\Inner]\n\"Name\"=\"kept\"\n")
    target = p.path("saved.hiv")
    a = p.call(ts.YQIS, ["YQSetup_RegSaveKey", "k:HKCU", "s:Software\\TalunSetupTest\\Saved", "s:" + w(target)],
               ["YQSetup_RegSaveKey", "k:HKCU", "s:Software\\TalunSetupTest\\Saved", "s:"])
    ti.check(a[0]["result"] == 1, "the key is saved")
    ti.check(a[1]["result"] == 0, "a save without a file answers false")
    text = open(target, "rb").read().decode("latin-1") if os.path.exists(target) else ""
    # Wine writes its own text form of the registry.
    ti.check('"Count"=dword:0000002a' in text and '"Name"="kept"' in text and "Inner" in text,
             "the saved file holds the key's tree")


def check_pending(p):
    one = multi("\\??\\C:\\stage\\a.dll", "!\\??\\C:\\target\\a.dll")
    two = multi("\\??\\C:\\stage\\b.dll", "")
    session = SESSION.replace("HKLM", "HKEY_LOCAL_MACHINE")
    p.load("[%s]\n\"%s\"=%s\n" % (session, PENDING, hex7(one)))
    a = p.call(ts.YQIS, ["YQSetup_BackupPendingFileRename"], ["YQSetup_BackupPendingFileRename"])
    ti.check([x["result"] for x in a] == [1, 0], "backup, then nothing to back up: %s" % [x["result"] for x in a])
    ti.check(p.value_bytes(SESSION, POSTPONED) == (one, 7), "the renames are postponed as they were")
    ti.check(p.value_bytes(SESSION, PENDING) is None, "no rename is pending while the installer runs")
    # The installer queues its own rename meanwhile (a deletion: empty target).
    p.load("[%s]\n\"%s\"=%s\n" % (session, PENDING, hex7(two)))
    a = p.call(ts.YQIS, ["YQSetup_RestorePendingFileRename"], ["YQSetup_RestorePendingFileRename"])
    ti.check([x["result"] for x in a] == [1, 0], "restore, then nothing to restore: %s" % [x["result"] for x in a])
    ti.check(p.value_bytes(SESSION, PENDING) == (one[:-1] + two, 7), "the system's renames come first, then ours: %r"
             % (p.value_bytes(SESSION, PENDING),))
    ti.check(p.value_bytes(SESSION, POSTPONED) is None, "nothing stays postponed")
    # One postponed rename and no pending list: that rename comes back.
    p.reg("delete", SESSION, "/v", PENDING, "/f")
    p.load("[%s]\n\"%s\"=%s\n" % (session, POSTPONED, hex7(one)))
    a = p.call(ts.YQIS, ["YQSetup_RestorePendingFileRename"])
    ti.check(a[0]["result"] == 1 and p.value_bytes(SESSION, PENDING) == (one, 7), "one postponed rename written back")
    # A pending list that cannot be read whole (above 64 KB) is never lost.
    huge = multi(*["\\??\\C:\\stage\\file%05d.dll" % i for i in range(3000)])
    p.load("[%s]\n\"%s\"=%s\n\"%s\"=%s\n" % (session, POSTPONED, hex7(one), PENDING, hex7(huge)))
    a = p.call(ts.YQIS, ["YQSetup_RestorePendingFileRename"])
    ti.check(a[0]["result"] == 0, "a pending list too large to read: restore answers false")
    ti.check(p.value_bytes(SESSION, PENDING) == (huge, 7), "the large pending list is kept whole")
    ti.check(p.value_bytes(SESSION, POSTPONED) == (one, 7), "the postponed list is kept")


prefix = ts.Prefix("setup_installer")
try:
    check_exports()
    check_versions(prefix)
    check_run(prefix)
    check_sizes(prefix)
    check_spaces(prefix)
    check_running(prefix)
    check_class_paths(prefix)
    check_key_trees(prefix)
    check_files(prefix)
    check_save(prefix)
    check_pending(prefix)
finally:
    prefix.remove()
ti.finish()
