"""A recent-name list keeps its order and length in the registry where the
settings store promises them, as Wine's own "reg" tool sees it, and names
added with "reg add" are read back in order."""
import os
from talun_interop import run_windows, scratch_dir, tool, check, finish

WINE = os.environ.get("TALUN_WINE", "wine")
KEY = r"HKCU\Software\Halvorn Ostrel\Talun\1.0\Metrics\TalunInterop MRU"


def query(value):
    out, _ = tool(WINE, "reg", "query", KEY, "/v", value, check=False)
    return out


def reg(*args):
    tool(WINE, "reg", *args, check=False)


def string_value(value):
    for line in query(value).splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] == value and parts[1] == "REG_SZ":
            return parts[2] if len(parts) == 3 else ""
    return None


reg("delete", KEY, "/f")
out_dir = scratch_dir("recentnames")
run_windows("DISABLED_RecentNamesRegistry.WriteList", out_dir)

length = query("100")
check("REG_DWORD" in length and "0x4" in length, "length 100 is 4: " + length)
# Added one, two, three, four, five, TWO with room for four: TWO moved up
# from where "two" was, "one" fell off the end.
expected = ["C:\\TWO", "C:\\five", "C:\\four", "C:\\three"]
for k, name in enumerate(expected):
    got = string_value("S%d" % (1000 + k))
    check(got == name, "S%d is %s: %r" % (1000 + k, name, got))
check(string_value("S1004") is None, "nothing beyond the length: %r" % string_value("S1004"))
data = query("B2501")
check("REG_BINARY" in data and "ABCDEF" in data.upper().replace(",", ""), "data of C:\\five at 2501: " + data)
size = query("3001")
check("REG_DWORD" in size and "0x3" in size, "data size 3 at 3001: " + size)

reg("delete", KEY, "/f")
reg("add", KEY, "/v", "100", "/t", "REG_DWORD", "/d", "2", "/f")
reg("add", KEY, "/v", "S1000", "/t", "REG_SZ", "/d", "D:\\first", "/f")
reg("add", KEY, "/v", "S1001", "/t", "REG_SZ", "/d", "D:\\second", "/f")
reg("add", KEY, "/v", "S1002", "/t", "REG_SZ", "/d", "D:\\beyond the length", "/f")
run_windows("DISABLED_RecentNamesRegistry.ReadRegAdd", out_dir)
reg("delete", KEY, "/f")
finish()
