"""The international settings record in a Wine prefix of its own whose
locale separators and kernel separator settings are changed: the 444-byte
record is parsed here field by field (its stored layout), its separators
must be the ones written to the registry, and the tokens built from the
kernel's separator settings must read as expected."""
import os
import struct
import private_prefix
from talun_interop import scratch_dir, check, finish

out_dir = scratch_dir("international_locale")
LOCALE = {"sDecimal": ",", "sThousand": ".", "sList": ";"}
KERNEL = {"S150": "-", "S151": "+", "S152": "'", "S155": "|", "S156": "/"}
reg = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n"
reg += "".join("\"%s\"=\"%s\"\n" % kv for kv in LOCALE.items())
reg += "\n[HKEY_CURRENT_USER\\Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\Kernel]\n"
reg += "".join("\"%s\"=\"%s\"\n" % kv for kv in KERNEL.items())
prefix = private_prefix.run(out_dir, reg, "DISABLED_IntlLocaleRecord.*")

# The stored layout: (name, kind, size); a text is followed by its length.
LAYOUT = [("recordSize", "n", 4), ("systemLocale", "n", 4), ("languageNumber", "n", 4),
          ("languageName", "t", 64), ("englishLanguageName", "t", 64), ("countryNumber", "n", 4),
          ("countryName", "t", 64), ("englishCountryName", "t", 64), ("negativeSign", "t", 8),
          ("minusText", "t", 8), ("thousand", "t", 8), ("decimal", "t", 8), ("grouping", "n", 4),
          ("digits", "n", 4), ("leadingZero", "n", 4), ("time", "t", 8), ("list", "t", 8),
          ("measurement", "n", 4), ("smpteWhole", "t", 8), ("smpteNonDrop", "t", 8),
          ("smpteDrop", "t", 8), ("languageCode", "t", 4), ("measuresBeats", "t", 8),
          ("beatsTicks", "t", 8)]

with open(os.path.join(out_dir, "tokens.txt"), encoding="latin-1") as f:
    tokens_early = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
with open(os.path.join(out_dir, "record.bin"), "rb") as f:
    data = f.read()
check(len(data) == 444, "record of %d bytes" % len(data))
fields = {}
pos = 0
for name, kind, size in LAYOUT:
    if kind == "n":
        fields[name] = struct.unpack_from("<I", data, pos)[0]
        pos += 4
    else:
        raw = data[pos:pos + size]
        text = raw.split(b"\0", 1)[0].decode("latin-1")
        length = struct.unpack_from("<I", data, pos + size)[0]
        check(length == len(text), "%s: length %d for %r" % (name, length, text))
        fields[name] = text
        pos += size + 4
check(pos == 444, "layout ends at %d" % pos)
check(fields["recordSize"] == 444, "record size field %d" % fields["recordSize"])
check(fields["decimal"] == ",", "decimal %r" % fields["decimal"])
check(fields["thousand"] == ".", "thousand %r" % fields["thousand"])
check(fields["list"] == ";", "list %r" % fields["list"])
# Wine takes the time separator from the time format, not from "sTime":
# it is compared with what the locale answers on the Windows side.
check(fields["time"] == tokens_early["localeTime"], "time %r" % fields["time"])
check(fields["minusText"] == "-", "minus %r" % fields["minusText"])
check(fields["smpteWhole"] == "-" and fields["smpteNonDrop"] == "+" and fields["smpteDrop"] == "'",
      "SMPTE separators %r %r %r" % (fields["smpteWhole"], fields["smpteNonDrop"], fields["smpteDrop"]))
check(fields["measuresBeats"] == "|" and fields["beatsTicks"] == "/",
      "music separators %r %r" % (fields["measuresBeats"], fields["beatsTicks"]))
check(fields["englishLanguageName"] != "", "English language name present")

with open(os.path.join(out_dir, "tokens.txt"), encoding="latin-1") as f:
    tokens = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
expected = {
    "SMPTE.Whole": "-", "SMPTE.NonDrop": "+", "SMPTE.Drop": "'",
    "SMPTE.Label.NonDrop": "hr-mn-sc+fr", "SMPTE.Label.Drop": "hr-mn-sc'fr",
    "SMPTE.Label.NonDrop.Full": "hours-minutes-seconds+frames",
    "SMPTE.Label.Drop.Full": "hours-minutes-seconds'frames",
    "m.b": "|", "b.t": "/", "MusicTime.Label": "ms|bt/tk", "MusicTime.Label.Full": "measures|beats/ticks",
    "inat24": ",|1", "inat40": ";|1", "inat100": "-|1", "inat101": "+|1",
    "inat102": "'|1", "inat120": "||1", "inat121": "/|1",
}
for k, v in expected.items():
    check(tokens.get(k) == v, "%s: %r, expected %r" % (k, tokens.get(k), v))
private_prefix.remove(prefix)
finish()
