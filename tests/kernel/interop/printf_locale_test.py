"""The token printf and the number texts follow the user's locale: in a
Wine prefix of its own whose international settings group with "." and use
"," as the decimal separator (the German convention), the Windows side
checks the formats and writes grouped numbers, which are compared here with
python's own formatting of the same values."""
import os
import shutil
import subprocess
from talun_interop import run_windows, scratch_dir, tool, check, fail, finish
import private_prefix

WINE = os.environ.get("TALUN_WINE", "wine")
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"

out_dir = scratch_dir("printf_locale")
# The prefix's files are shared by hard links; the registry, which this
# test changes, is copied.
prefix = private_prefix.make(out_dir)

reg_file = os.path.join(out_dir, "german.reg")
with open(reg_file, "w", encoding="utf-8") as f:
    f.write("REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Control Panel\\International]\n"
            "\"sThousand\"=\".\"\n"
            "\"sDecimal\"=\",\"\n"
            "\"sList\"=\";\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel]\n"
            "\"S150\"=\"-\"\n")

env = {"WINEPREFIX": prefix}
try:
    private_prefix.import_reg(prefix, reg_file)
    run_windows("DISABLED_TokenPrintFGerman.*", out_dir, extra_env=env)
finally:
    subprocess.run([WINESERVER, "-k"], env=dict(os.environ, **env), check=False)


def german(text):
    """python's grouping with "," and "." swapped to the German ones."""
    return text.replace(",", "\0").replace(".", ",").replace("\0", ".")


with open(os.path.join(out_dir, "printf_german.txt"), encoding="ascii") as f:
    lines = [line.split() for line in f if line.strip()]
check(len(lines) == 8 + 9 + 9, "all values written: %d" % len(lines))
for kind, value, text in lines:
    if kind == "f":
        expected = german("{:,.2f}".format(float(value)))
    elif kind == "d":
        expected = german("{:,}".format(int(value)))
    else:
        v = int(value)
        sign = "-" if v < 0 else ""
        whole, frac = divmod(abs(v), 1000)
        expected = german(sign + "{:,}.{:03d}".format(whole, frac))
    check(text == expected, "%s %s: %r, expected %r" % (kind, value, text, expected))
shutil.rmtree(prefix, ignore_errors=True)
finish()
