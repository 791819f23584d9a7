"""talun.exe's batch runs without a window, judged from outside the program.

/NOWINDOW /OPEN:demo.tal and three RENDERAS targets, the last a read-only
file: while the jobs run the frame is 60 characters of UI font 100 wide
(the Windows half measures it), no box asks for an answer, the two
writable targets become WAV files that sox reads as the whole project
(1.75 s of 16-bit stereo at 44.1 kHz), the read-only file keeps its bytes,
and the exit code is 2 (a job failed).  The same run without the read-only
target ends with 0."""
import os
import stat

import talun_interop as t

FRAMES = 44100 * 7 // 4


def main():
    out = t.scratch_dir("batch")
    example = os.path.join(os.environ["TALUN_SOURCE_DIR"], "examples", "demo.tal")
    readonly = os.path.join(out, "readonly.wav")
    with open(readonly, "wb") as f:
        f.write(b"kept as it is")
    os.chmod(readonly, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    targets = [os.path.join(out, "first.wav"), os.path.join(out, "second.wav")]

    def run(paths, code):
        args = "/NOWINDOW /OPEN:\"%s\"" % t.win_path(example)
        for path in paths:
            args += " /RENDERAS:\"%s\"" % t.win_path(path)
        t.run_windows("DISABLED_Program.NoWindowBatchRun", out,
                      extra_env={"TALUN_PROGRAM_ARGS": args, "TALUN_EXIT_CODE": str(code)})

    try:
        run(targets + [readonly], 2)
        t.check(open(readonly, "rb").read() == b"kept as it is", "the read-only file is unchanged")
    finally:
        os.chmod(readonly, stat.S_IRUSR | stat.S_IWUSR)
    for path in targets:
        if t.check(os.path.exists(path), "%s is written" % os.path.basename(path)):
            samples, _ = t.tool("sox", "--i", "-s", path)
            t.check(samples.strip() == str(FRAMES),
                    "%s: %s samples, expected %d" % (os.path.basename(path), samples.strip(), FRAMES))
        os.remove(path)
    run(targets, 0)
    for path in targets:
        t.check(os.path.exists(path), "%s is written by the run that succeeds" % os.path.basename(path))
    t.finish()


main()
