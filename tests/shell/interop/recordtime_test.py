"""The status bar's record time read-out against df, a tool nobody here
wrote: the Windows half shows the running program's read-out for a record
folder in this script's scratch folder; the free bytes df -B1 reports
there, in units of five seconds of the project's audio format (stereo
samples of its rate and depth), give the same hours, minutes and seconds.
Others write and delete files on the disk meanwhile (a full test run
makes and removes whole Wine prefixes), so df is asked before and after
and all the while the Windows half runs, and the read-out must lie within
what it reported then, give or take 8 MiB of such traffic."""
import os
import re
import threading

import talun_interop as t


def free_bytes(folder):
    text, _ = t.tool("df", "-B1", "--output=avail", folder)
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    return int(lines[-1])


def seconds_of(free, rate):
    return 5 * (free // (5 * rate))


def main():
    out = t.scratch_dir("recordtime")
    seen = [free_bytes(out) for _ in range(5)]
    # The program reads the free space once, at a moment of its own: df
    # is asked all the while, so that a file made and removed meanwhile is
    # seen by both.
    done = threading.Event()

    def watch():
        while not done.is_set():
            seen.append(free_bytes(out))
            done.wait(0.02)

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        t.run_windows("DISABLED_StatusBarRecordRun.*", out)
    finally:
        done.set()
        watcher.join()
    seen += [free_bytes(out) for _ in range(5)]
    print("df was asked %d times: %d to %d bytes free" % (len(seen), min(seen), max(seen)))
    before, after = min(seen), max(seen)
    path = os.path.join(out, "recordtime.txt")
    t.check(os.path.exists(path), "the Windows half wrote the read-out")
    if not os.path.exists(path):
        return t.finish()
    with open(path) as f:
        text, rate, folder = [l.rstrip("\n") for l in f.readlines()[:3]]
    rate = int(rate)
    t.check(rate == 44100 * 16 * 2 // 8, "a new project records 44.1 kHz 16-bit stereo: %d bytes/s" % rate)
    t.check(folder.lower() == t.win_path(out).lower(), "the record folder %s" % folder)
    m = re.match(r"Record Time: (\d+):(\d\d):(\d\d)$", text)
    t.check(m is not None, "the read-out %r" % text)
    if m and rate > 0:
        shown = int(m.group(1)) * 3600 + int(m.group(2)) * 60 + int(m.group(3))
        slack = 8 * 1024 * 1024
        low, high = seconds_of(max(0, before - slack), rate), seconds_of(after + slack, rate)
        t.check(low <= shown <= high,
                "%r is %d s; df gives %d to %d s (%d and %d bytes free)" % (text, shown, low, high, before, after))
        t.check(shown % 5 == 0, "whole units of five seconds")
    t.check(os.path.exists(os.path.join(os.environ["TALUN_BUILD_DIR"], "screenshots", "statusbar_recordtime.png")),
            "the bar's picture")
    t.finish()


main()
