"""talun.exe's batch runs without a window, judged from outside the program.

/NOWINDOW /OPEN:demo.tal and three RENDERAS targets, the last a read-only
file: while the jobs run the frame is 60 characters of UI font 100 wide
(the Windows half measures it), no box asks for an answer, the two
writable targets become WAV files that sox reads as the whole project
(1.75 s of 16-bit stereo at 44.1 kHz), the read-only file keeps its bytes,
and the exit code is 2 (a job failed), with the error on the standard
error.  The same run without the read-only target ends with 0.  Without a
display the program cannot start: it writes nothing and ends with 2, not
with the 0 of work done."""
import os
import stat
import subprocess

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

    errors = os.path.join(out, "stderr.txt")

    def run(paths, code):
        args = "/NOWINDOW /OPEN:\"%s\"" % t.win_path(example)
        for path in paths:
            args += " /RENDERAS:\"%s\"" % t.win_path(path)
        t.run_windows("DISABLED_Program.NoWindowBatchRun", out,
                      extra_env={"TALUN_PROGRAM_ARGS": args, "TALUN_EXIT_CODE": str(code),
                                 "TALUN_STDERR_FILE": t.win_path(errors)})
        with open(errors, "rb") as f:
            return f.read().decode("latin-1")

    try:
        said = run(targets + [readonly], 2)
        t.check(open(readonly, "rb").read() == b"kept as it is", "the read-only file is unchanged")
        # The error the box would have shown reaches the standard error.
        t.check("readonly.wav" in said and "media file" in said,
                "the failed render's error names its file on the standard error: %r" % said)
    finally:
        os.chmod(readonly, stat.S_IRUSR | stat.S_IWUSR)
    for path in targets:
        if t.check(os.path.exists(path), "%s is written" % os.path.basename(path)):
            samples, _ = t.tool("sox", "--i", "-s", path)
            t.check(samples.strip() == str(FRAMES),
                    "%s: %s samples, expected %d" % (os.path.basename(path), samples.strip(), FRAMES))
        os.remove(path)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    program = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin", "talun.exe")
    proc = subprocess.run([os.environ.get("TALUN_WINE", "wine"), program, "/NOWINDOW",
                           "/OPEN:" + t.win_path(example), "/RENDERAS:" + t.win_path(targets[0]), "/EXIT"],
                          env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=180)
    t.check(proc.returncode == 2, "a start-up without a display ends with %d, expected 2" % proc.returncode)
    t.check(not os.path.exists(targets[0]), "a program that could not start rendered nothing")

    said = run(targets, 0)
    t.check(said == "", "a run that succeeds reports nothing: %r" % said)
    for path in targets:
        t.check(os.path.exists(path), "%s is written by the run that succeeds" % os.path.basename(path))
    t.finish()


main()
