"""talun.exe started as a user starts it, judged from outside the program.

A run with a window: the Windows half finds the main frame with menu 100,
pictures it from the screen and closes it; the program ends with code 0.
Then the system's registry tool shows the preferences the clean shut-down
wrote: 10000 (the record's version) 0x64, 10005 (the running flag) 0, and
10073, which python's zlib CRC-32 (without its inversions) over the 3772
bytes of the record gives: the record is read back from the registry by
the preferences' own load and dumped."""
import os
import struct
import zlib

import talun_interop as t

ROOT_KEY = r"HKCU\Software\Halvorn Ostrel\Talun"
KEY = ROOT_KEY + r"\1.0\Metrics"


def main():
    wine = os.environ.get("TALUN_WINE", "wine")
    build = os.environ["TALUN_BUILD_DIR"]
    app_tests = os.path.join(build, "bin", "talun_app_tests.exe")
    out = t.scratch_dir("program")

    # A first start: nothing of an earlier run is in the settings.
    t.tool(wine, "reg", "delete", ROOT_KEY, "/f", check=False)
    t.run_windows("DISABLED_Program.StartsWithTheEmptyFrameAndMenu100AndClosesCleanly", out)
    t.check(os.path.exists(os.path.join(build, "screenshots", "talun_exe_frame.png")),
            "the frame's picture is saved")

    values = t.reg_values(KEY)
    t.check(values.get("10000") == ("REG_DWORD", "0x64"), "10000 is %s" % (values.get("10000"),))
    t.check(values.get("10005") == ("REG_DWORD", "0x0"), "10005 is %s" % (values.get("10005"),))
    t.check("10073" in values, "no checksum value: %s" % sorted(values))

    # The record as the preferences load it back from what the run wrote.
    t.run_windows("DISABLED_ProgramPrefs.DumpsTheStoredRecord", out, exe=app_tests)
    record = open(os.path.join(out, "prefs.bin"), "rb").read()
    t.check(len(record) == 4806, "record size %d" % len(record))
    expected = zlib.crc32(record[8:8 + 3772], 0xFFFFFFFF) ^ 0xFFFFFFFF
    if "10073" in values:
        kind, data = values["10073"]
        t.check(kind == "REG_DWORD" and int(data, 16) == expected,
                "10073 is %s %s, python gives 0x%08X" % (kind, data, expected))
    version = struct.unpack_from("<I", record, 0)[0]
    t.check(version == 100, "the record's version %d" % version)

    t.finish()


main()
