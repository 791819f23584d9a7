"""The set-up's build of the MP3 encoder library (scripts/lame.sh).

- A build folder that has it keeps it: a second run ends at once with 0,
  says nothing and touches neither the library nor its header.
- When the source package cannot be had (here apt-get answers as it does
  for a package it cannot find), the script ends with 1 and says on the
  standard error that the source package lame could not be fetched and
  that MP3 files cannot be written without it; the build folder gets no
  library.
- On a machine whose package sources have no source entries (apt's folder
  given to the script; apt-get answering as above), the script adds them
  from the binary entries of the same release: each one-line "deb" entry
  again as "deb-src", each enabled deb822 stanza again with "Types:
  deb-src" and its URIs, suites, components and key, comments left out and
  a disabled stanza not copied."""
import os
import subprocess
import time

import talun_interop as t

SCRIPT = os.path.join(os.environ["TALUN_SOURCE_DIR"], "scripts", "lame.sh")


def main():
    build = os.environ["TALUN_BUILD_DIR"]
    lib = os.path.join(build, "lame", "lib", "libmp3lame.a")
    header = os.path.join(build, "lame", "include", "lame", "lame.h")
    if t.check(os.path.exists(lib) and os.path.exists(header), "the build folder has libmp3lame"):
        before = (os.stat(lib).st_mtime_ns, os.stat(header).st_mtime_ns)
        start = time.time()
        proc = subprocess.run([SCRIPT, build], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=60)
        t.check(proc.returncode == 0, "a second run ends with 0 (%d)" % proc.returncode)
        t.check(not proc.stdout and not proc.stderr, "and says nothing: %r" % (proc.stdout + proc.stderr))
        t.check(time.time() - start < 5, "at once (%.1f s)" % (time.time() - start))
        t.check((os.stat(lib).st_mtime_ns, os.stat(header).st_mtime_ns) == before, "the library is kept")

    out = t.scratch_dir("lamebuild")
    fake = os.path.join(out, "bin")
    os.makedirs(fake, exist_ok=True)
    with open(os.path.join(fake, "apt-get"), "w") as f:
        f.write("#!/bin/sh\necho 'E: Unable to find a source package for lame' >&2\nexit 100\n")
    os.chmod(os.path.join(fake, "apt-get"), 0o755)
    env = dict(os.environ)
    env["PATH"] = fake + os.pathsep + env["PATH"]
    empty = os.path.join(out, "build")
    proc = subprocess.run([SCRIPT, empty], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                          stdin=subprocess.DEVNULL, timeout=120)
    err = proc.stderr.decode("utf-8", "replace")
    t.check(proc.returncode == 1, "without the source package the script ends with 1 (%d)" % proc.returncode)
    t.check("lame.sh: " in err and ("could not be fetched" in err or "apt-get update failed" in err),
            "it says the package could not be had: %r" % err)
    t.check("MP3 files cannot be written without it" in err, "and what that means: %r" % err)
    t.check(not os.path.exists(os.path.join(empty, "lame", "lib", "libmp3lame.a")), "no library is made")
    fresh_machine(out, env)
    t.finish()


def fresh_machine(out, env):
    apt = os.path.join(out, "apt")
    os.makedirs(os.path.join(apt, "sources.list.d"), exist_ok=True)
    with open(os.path.join(apt, "sources.list"), "w") as f:
        f.write("# the machine's one-line entries\ndeb http://mirror.test/debian bookworm main contrib\n"
                "#deb http://mirror.test/old bookworm main\n")
    with open(os.path.join(apt, "sources.list.d", "debian.sources"), "w") as f:
        f.write("Types: deb\n# a snapshot of the day\nURIs: http://mirror.test/debian\n"
                "Suites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/k.gpg\n\n"
                "Types: deb\nURIs: http://mirror.test/other\nSuites: bookworm\nComponents: main\nEnabled: no\n")
    env = dict(env)
    env["TALUN_APT_ETC"] = apt
    proc = subprocess.run([SCRIPT, os.path.join(out, "fresh")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, stdin=subprocess.DEVNULL, timeout=120)
    t.check(proc.returncode == 1, "the fresh machine's run ends with 1 here (%d)" % proc.returncode)
    made = os.path.join(apt, "sources.list.d")
    try:
        lines = open(os.path.join(made, "talun-deb-src.list")).read().splitlines()
    except OSError:
        lines = []
    t.check(lines == ["deb-src http://mirror.test/debian bookworm main contrib"],
            "the one-line entry again as deb-src: %r" % lines)
    try:
        stanzas = [st for st in open(os.path.join(made, "talun-deb-src.sources")).read().split("\n\n") if st.strip()]
    except OSError:
        stanzas = []
    fields = [dict(line.split(": ", 1) for line in st.strip().splitlines()) for st in stanzas]
    t.check(fields == [{"Types": "deb-src", "URIs": "http://mirror.test/debian",
                        "Suites": "bookworm bookworm-updates", "Components": "main",
                        "Signed-By": "/usr/share/keyrings/k.gpg"}],
            "the enabled stanza again as deb-src, without comments: %r" % stanzas)


main()
