"""File dates and free disk space as the kernel reports them, checked
against Python's own view of the same file and disk."""
import os
import shutil
import time
from talun_interop import run_windows, scratch_dir, check, finish

out_dir = scratch_dir("paths_files")
stamp = os.path.join(out_dir, "stamp.txt")
with open(stamp, "w") as f:
    f.write("stamp")
when = (2019, 7, 8, 9, 10, 12)  # local time; MS-DOS times have 2-second steps
os.utime(stamp, (time.mktime(when + (0, 0, -1)),) * 2)

# The disk is shared with the tests beside this one: its free space is
# sampled before and after the program's own look at it.
free_before = shutil.disk_usage(out_dir).free >> 20
run_windows("DISABLED_PathsInterop.Report", out_dir)
free_after = shutil.disk_usage(out_dir).free >> 20
report = {}
with open(os.path.join(out_dir, "report.txt")) as f:
    for line in f:
        key, value = line.split()
        report[key] = int(value)

check(report["exists"] == 1, "stamped file exists")
check(report["missing"] == 0, "missing file does not exist")
dos = report["dos"]
date, tod = dos & 0xFFFF, dos >> 16
got = (1980 + (date >> 9), (date >> 5) & 15, date & 31, tod >> 11, (tod >> 5) & 63, (tod & 31) * 2)
check(got == when, "last write %r is %r" % (got, when))
low, high = (min(min(v, 0xFFFFFFFF) for v in (free_before, free_after)),
             max(min(v, 0xFFFFFFFF) for v in (free_before, free_after)))
check(low - 64 <= report["free_mb"] <= high + 64,
      "free space %d MB lies within 64 MB of %d..%d MB, the disk's free space before and after"
      % (report["free_mb"], low, high))
finish()
