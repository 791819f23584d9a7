"""The token printf and the number texts follow the user's locale: in a
Wine prefix of its own whose international settings group with "." and use
"," as the decimal separator (the German convention), the Windows side
checks the formats and writes grouped numbers, which are compared here with
python's own formatting of the same values."""
import os
from talun_interop import scratch_dir, check, finish
import private_prefix

out_dir = scratch_dir("printf_locale")
prefix = private_prefix.run(out_dir,
                            "REGEDIT4\n\n"
                            "[HKEY_CURRENT_USER\\Control Panel\\International]\n"
                            "\"sThousand\"=\".\"\n"
                            "\"sDecimal\"=\",\"\n"
                            "\"sList\"=\";\"\n\n"
                            "[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel]\n"
                            "\"S150\"=\"-\"\n",
                            "DISABLED_TokenPrintFGerman.*")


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
private_prefix.remove(prefix)
finish()
