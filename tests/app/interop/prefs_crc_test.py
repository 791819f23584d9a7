"""The preferences record's checksum and registry values as the system's
registry tool shows them: setting 10073 is the CRC-32 (zlib's, without its
inversions) of the 3772 bytes after the version and the reset flag, and the
changed values and the kept ones are stored while defaults are not."""
import os
import struct
import zlib

import talun_interop as t

KEY = r"HKCU\Software\Halvorn Ostrel\TalunPrefsCrcTest\1.0\Metrics"


def main():
    out = t.scratch_dir("prefs_crc")
    t.run_windows("DISABLED_PrefsCrc.SaveAndDump", out)
    record = open(os.path.join(out, "prefs.bin"), "rb").read()
    t.check(len(record) == 4806, "record size %d" % len(record))
    version, reset = struct.unpack_from("<II", record, 0)
    t.check(version == 100, "version %d" % version)
    t.check(reset == 0, "reset flag %d" % reset)
    expected = zlib.crc32(record[8:8 + 3772], 0xFFFFFFFF) ^ 0xFFFFFFFF
    stored_in_record = struct.unpack_from("<I", record, 8 + 3772)[0]
    t.check(stored_in_record == expected,
            "checksum field 0x%08X, python 0x%08X" % (stored_in_record, expected))

    wine = os.environ.get("TALUN_WINE", "wine")
    values = t.reg_values(KEY)
    t.check("10073" in values, "no checksum value: %s" % sorted(values))
    if "10073" in values:
        kind, data = values["10073"]
        t.check(kind == "REG_DWORD" and int(data, 16) == expected,
                "10073 is %s %s, python gives 0x%08X" % (kind, data, expected))
    t.check(values.get("10000") == ("REG_DWORD", "0x64"), "10000 is %s" % (values.get("10000"),))
    t.check(values.get("10005") == ("REG_DWORD", "0x0"), "10005 is %s" % (values.get("10005"),))
    t.check(values.get("10134") == ("REG_DWORD", "0x4"), "10134 is %s" % (values.get("10134"),))
    t.check(values.get("S10066", ("", ""))[1] == "Tahoma", "S10066 is %s" % (values.get("S10066"),))
    tempo = struct.pack("<d", 133.25).hex().upper()
    t.check(values.get("B10014", ("", ""))[1].replace(" ", "").upper() == tempo,
            "B10014 is %s, expected %s" % (values.get("B10014"), tempo))
    t.check("10059" not in values, "a default value was stored")
    t.tool(wine, "reg", "delete", r"HKCU\Software\Halvorn Ostrel\TalunPrefsCrcTest", "/f", check=False)
    t.finish()


main()
