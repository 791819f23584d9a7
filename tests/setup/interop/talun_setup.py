"""Helpers of the installation support scripts.

Each script runs in a Wine prefix of its own, made fresh in its scratch
folder, because the libraries write machine-wide keys (HKLM, HKCR); the
shared prefix of the other tests is never touched.  The driver program
(TALUN_TEST_EXE) calls the libraries' exports; Wine's reg tool judges the
registry.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

import talun_interop as ti

WINE = os.environ.get("TALUN_WINE", "wine")
BIN = os.path.join(os.environ["TALUN_BUILD_DIR"], "bin")
DRIVER = os.environ["TALUN_TEST_EXE"]
YQIS = ti.win_path(os.path.join(BIN, "yqis.dll"))
YQUNIS = ti.win_path(os.path.join(BIN, "yqunis.dll"))
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
# Seconds the prefix's server outlives its last program: CTest's limit for
# one test.
SERVER_STAYS = 300


def unescape(text):
    """The driver's \\xNN escapes back to characters."""
    return re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), text)


class Prefix:
    """A fresh Wine prefix in the script's scratch folder."""

    def __init__(self, name):
        # A script ended by a signal (isolate.sh passes CTest's on) ends
        # as on an error, so that its cleanup ends the prefix's server.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        self.dir = ti.scratch_dir(name)
        self.env = dict(os.environ)
        self.env["WINEPREFIX"] = os.path.join(self.dir, "prefix")
        self.env["TALUN_OUT"] = ti.win_path(self.dir)
        # The prefix is made without the display, so that no window of its
        # making shows among the windows other tests look at; its services
        # then start again with the display (the driver makes a window),
        # detached from the pipes of the commands that follow.
        quiet = dict(self.env)
        quiet.pop("DISPLAY", None)
        proc = subprocess.run([WINE, "wineboot", "-i"], env=quiet, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        if proc.returncode != 0:
            ti.fail("wineboot failed in " + self.env["WINEPREFIX"])
        self.close()
        # Wine's server ends a few seconds after the prefix's last program,
        # and the next program's start boots the prefix again, which carries
        # out the Session Manager's pending renames and deletes their value:
        # on a loaded machine, a pause between two commands would take a
        # value the script just wrote.  So the server stays up between the
        # commands; a script's end ends it, and one killed before that
        # leaves it up no longer than a script may run (CTest's limit).
        subprocess.run([WINESERVER, "-p%d" % SERVER_STAYS], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run([WINE, "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def close(self):
        """Ends the prefix's Wine and waits until its server is gone."""
        for flag in ("-k", "-w"):
            subprocess.run([WINESERVER, flag], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def remove(self):
        """Ends the prefix's Wine and deletes it (some 700 MB), unless a
        check failed: then it stays for a look."""
        self.close()
        if not ti._failures:
            shutil.rmtree(self.env["WINEPREFIX"], ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run(self, args, extra_env=None, timeout=120):
        env = dict(self.env)
        if extra_env:
            env.update(extra_env)
        proc = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        return (proc.returncode, proc.stdout.decode("utf-8", "replace"),
                proc.stderr.decode("utf-8", "replace"))

    def reg(self, *args):
        """wine reg ARGS: (exit code, output)."""
        rc, out, _ = self.run([WINE, "reg"] + list(args))
        return rc, out

    def query(self, key):
        """The values of a key as `wine reg query` lists them:
        {name: (kind, text)}, the default value under "(Default)"; None when
        the key is missing."""
        rc, out = self.reg("query", key)
        if rc != 0:
            return None
        values = {}
        for line in out.splitlines():
            m = re.match(r"^ {4}(.+?) {4}(REG_\w+)(?: {4}(.*))?$", line)
            if m:
                values[m.group(1)] = (m.group(2), (m.group(3) or "").strip())
        return values

    def exists(self, key):
        return self.reg("query", key)[0] == 0

    def load(self, text):
        """Imports registry text (the REGEDIT4 form) into the prefix."""
        path = self.path("import.reg")
        with open(path, "w", encoding="ascii") as f:
            f.write("REGEDIT4\n\n" + text + "\n")
        rc, out = self.reg("import", ti.win_path(path))
        if rc != 0:
            ti.fail("reg import failed: " + out + "\n" + text)

    def export(self, key):
        """The key's whole tree as `wine reg export` writes it, without the
        header line; None when the key is missing."""
        path = self.path("export.reg")
        if os.path.exists(path):
            os.remove(path)
        rc, _ = self.reg("export", key, ti.win_path(path), "/y")
        if rc != 0:
            return None
        with open(path, "rb") as f:
            data = f.read()
        text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("latin-1")
        return "\n".join(text.replace("\r\n", "\n").split("\n")[1:])

    def value_bytes(self, key, name):
        """The exact bytes and type number of a value, read from an export;
        None when it is missing."""
        text = self.export(key)
        if text is None:
            return None
        text = text.replace("\\\n  ", "")
        section = None
        for line in text.split("\n"):
            if line.startswith("["):
                section = line[1:-1]
                continue
            if section is None or section.lower() != long_key(key).lower():
                continue
            m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not m or m.group(1) != name:
                continue
            data = m.group(2)
            if data.startswith('"'):
                return data[1:-1].encode("latin-1") + b"\0", 1
            m2 = re.match(r"hex(?:\((\w+)\))?:(.*)$", data)
            if m2:
                kind = int(m2.group(1), 16) if m2.group(1) else 3
                body = bytes(int(x, 16) for x in m2.group(2).split(",") if x.strip())
                if kind in (1, 2, 7):
                    # Texts are kept in UTF-16; the libraries see them in
                    # the ANSI code page.
                    body = body.decode("utf-16-le").encode("latin-1")
                return body, kind
            m2 = re.match(r"dword:([0-9a-f]{8})$", data)
            if m2:
                return int(m2.group(1), 16).to_bytes(4, "little"), 4
        return None

    def call(self, dll, *calls):
        """Runs exports in one driver process.  Each call is a list
        [export, arg, ...] in the driver's argument form; returns a list of
        {"result": int, "buf1": text, "str0": text, "overrun": [..]} in
        call order."""
        args = [WINE, DRIVER, "call", dll]
        for i, c in enumerate(calls):
            if i:
                args.append(";")
            args.extend(c)
        rc, out, err = self.run(args)
        if rc != 0:
            ti.fail("driver failed (%d): %s %s" % (rc, out, err))
        answers = []
        for line in out.splitlines():
            m = re.match(r"(\S+) (result|buf\d+|str\d+)=(.*)$", line)
            if m and m.group(2) == "result":
                answers.append({"export": m.group(1), "result": int(m.group(3)), "overrun": []})
            elif m:
                answers[-1][m.group(2)] = unescape(m.group(3))
            elif line.endswith(" missing"):
                answers.append({"export": line.split()[0], "missing": True, "overrun": []})
            elif line.endswith(" overrun"):
                answers[-1]["overrun"].append(line.split()[1])
        if len(answers) != len(calls):
            ti.fail("driver answered %d of %d calls: %s" % (len(answers), len(calls), out))
        for a in answers:
            ti.check(not a["overrun"], "%s wrote past its buffer" % a["export"])
        return answers

    def spawn(self, command_line, dll, timeout=120):
        """Starts the driver with exactly this Windows command line (as the
        uninstaller program is started) with TALUN_SETUP_DLL set; returns
        its output."""
        rc, out, err = self.run([WINE, DRIVER, "spawn", command_line],
                                extra_env={"TALUN_SETUP_DLL": dll}, timeout=timeout)
        if rc != 0:
            ti.fail("uninstall driver failed (%d): %s %s" % (rc, out, err))
        return out


ROOTS = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER", "HKCR": "HKEY_CLASSES_ROOT"}


def long_key(key):
    """A key with its root's full name, as exports write it."""
    root, _, rest = key.partition("\\")
    return ROOTS.get(root.upper(), root) + ("\\" + rest if rest else "")


def exports_of(dll_path):
    """The names a DLL exports, as the cross binutils' objdump lists them."""
    out, _ = ti.tool("x86_64-w64-mingw32-objdump", "-p", dll_path)
    names = []
    in_table = False
    for line in out.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            m = re.match(r"\s+\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.append(m.group(1))
    return names
