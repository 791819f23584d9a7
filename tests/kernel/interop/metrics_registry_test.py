"""Settings written by the kernel are visible to Wine's own "reg" tool in
the hive and under the value name the store promises, and values written
by "reg add" are read back by the kernel."""
import os
from talun_interop import run_windows, scratch_dir, tool, check, finish

WINE = os.environ.get("TALUN_WINE", "wine")
KERNEL = r"Software\Halvorn Ostrel\Talun\1.0\Metrics\Kernel"
APP = r"Software\Halvorn Ostrel\TalunInteropMetrics\1.0\Metrics"


def query(hive, key, value):
    out, _ = tool(WINE, "reg", "query", hive + "\\" + key, "/v", value, check=False)
    return out


def reg(*args):
    tool(WINE, "reg", *args, check=False)


out_dir = scratch_dir("metrics_registry")
run_windows("DISABLED_MetricsRegistry.WriteForRegQuery", out_dir)

user17 = query("HKCU", KERNEL, "17")
check("REG_DWORD" in user17 and "0x5" in user17, "HKCU Kernel 17 is 0x5: " + user17)
machine17 = query("HKLM", KERNEL, "17")
check("REG_DWORD" in machine17 and "0x1234" in machine17, "HKLM Kernel 17 is 0x1234: " + machine17)
s42 = query("HKCU", APP, "S42")
check("REG_SZ" in s42 and "Hello" in s42, "HKCU S42 is Hello: " + s42)
check("Hello" not in query("HKLM", APP, "S42"), "S42 is not machine-wide")
b7 = query("HKLM", APP, "B7")
check("REG_BINARY" in b7 and "DEADBEEF" in b7.upper().replace(",", ""), "HKLM B7 is DEADBEEF: " + b7)

reg("add", "HKCU\\" + APP, "/v", "300", "/t", "REG_DWORD", "/d", "77", "/f")
reg("add", "HKLM\\" + APP, "/v", "300", "/t", "REG_DWORD", "/d", "88", "/f")
reg("add", "HKCU\\" + APP, "/v", "S301", "/t", "REG_SZ", "/d", "World", "/f")
run_windows("DISABLED_MetricsRegistry.ReadRegAdd", out_dir)

reg("delete", "HKCU\\" + KERNEL, "/v", "17", "/f")
reg("delete", "HKLM\\" + KERNEL, "/v", "17", "/f")
reg("delete", "HKCU\\Software\\Halvorn Ostrel\\TalunInteropMetrics", "/f")
reg("delete", "HKLM\\Software\\Halvorn Ostrel\\TalunInteropMetrics", "/f")
finish()
