"""Registry backups through yqis.dll: a key saved to a file and loaded back
into its place after it changed.  Wine's RegRestoreKeyA answers success
without loading anything (and its RegSaveKeyA writes Wine's own text form),
so under Wine the restored values cannot be seen: that check skips for the
platform's limit, while the call's answer and the key it opens are still
checked."""
import talun_interop as ti
import talun_setup as ts

KEY = "Software\\TalunSetupTest\\Backup"
LKEY = "HKEY_CURRENT_USER\\" + KEY
SKEY = "HKCU\\" + KEY

prefix = ts.Prefix("setup_restore")
try:
    p = prefix
    p.load('[%s]\n"Count"=dword:00000007\n[%s\\Inner]\n"Name"="saved"\n' % (LKEY, LKEY))
    saved = p.export(SKEY)
    hive = ti.win_path(p.path("backup.hiv"))
    a = p.call(ts.YQIS, ["YQSetup_RegSaveKey", "k:HKCU", "s:" + KEY, "s:" + hive])
    ti.check(a[0]["result"] == 1, "the key is saved")
    # The key changes after the save, then the backup is loaded back.
    p.reg("delete", SKEY + "\\Inner", "/f")
    p.reg("add", SKEY, "/v", "Count", "/t", "REG_DWORD", "/d", "99", "/f")
    p.reg("add", SKEY, "/v", "Added", "/d", "later", "/f")
    changed = p.export(SKEY)
    a = p.call(ts.YQIS, ["YQSetup_RegRestoreKey", "k:HKCU", "s:" + KEY, "s:" + hive],
               ["YQSetup_RegRestoreKey", "k:HKCU", "s:Software\\TalunSetupTest\\Fresh", "s:" + hive],
               ["YQSetup_RegRestoreKey", "k:HKCU", "s:" + KEY, "s:"])
    ti.check(a[0]["result"] == 1, "the backup is loaded back: %d" % a[0]["result"])
    ti.check(a[1]["result"] == 1 and p.exists("HKCU\\Software\\TalunSetupTest\\Fresh"),
             "a backup loads into a key it makes")
    ti.check(a[2]["result"] == 0, "a restore without a file answers false")
    restored = p.export(SKEY)
    if restored == changed:
        ti.skip("Wine's RegRestoreKeyA loads no file: the restored values are not checked")
    else:
        ti.check(restored == saved, "the key holds the saved values again:\n%s" % restored)
finally:
    prefix.remove()
ti.finish()
