#!/usr/bin/env python3
"""Runs one folder of golden Tarsel programs and compares every result byte for byte.

For a case NAME.tx the folder may hold:
  NAME.out      expected standard output (default: empty)
  NAME.errout   expected standard error (default: empty)
  NAME.status   expected exit status (default: 0)
  NAME.args     extra arguments, one per line: lines before a line '--' go before the
                program name (interpreter options), the rest after it (program arguments)
  NAME.in       standard input (default: empty)
  NAME.sigint   send Control-C (SIGINT) this many seconds after the program's first line
                of standard output (which it must flush: machine_proc(60, 1))
  NAME.written.FILE  expected content of FILE that the program writes
  NAME.tx.err, NAME.tx.pro, NAME.ctrace.out, NAME.tx_crash.err
                expected report files written by the run
  NAME.files/   extra files copied beside the program before it runs (symbolic links stay
                links: tx.err -> /dev/full is a full disk)
  NAME.main     the word passed in place of NAME.tx (its first line; an empty file passes
                no file name at all)
  NAME.unchecked  run without TX_GOLDEN_WRAPPER: the program's native code faults on purpose,
                or it reaches host memory that a memory checker moves below 4 GiB; left
                out when TX_GOLDEN_SKIP_UNCHECKED is set (a build with a checker inside)
  NAME.rlimit   a limit in bytes on the address space of the run (RLIMIT_AS, as `ulimit -v`
                sets in kilobytes)
  NAME.env      environment settings, one VAR=value a line; {dir} stands for the case's
                directory (TSLENCODING is cp866 unless the case sets it)
A case runs in a fresh temporary directory holding a copy of the folder's files.
"""
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import png_pixels

REPORTS = ["tx.err", "tx.pro", "ctrace.out", "tx_crash.err"]

# TX_GOLDEN_WRAPPER runs every case under a checker, e.g. "valgrind -q --error-exitcode=99";
# the checker's own exit status then shows as a wrong exit status.
WRAPPER = os.environ.get("TX_GOLDEN_WRAPPER", "").split()


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except (FileNotFoundError, IsADirectoryError):
        return default


def show(b):
    return b.decode("cp866", errors="replace")


def address_limit(nbytes):
    """A preexec_fn that limits the child's address space to nbytes (None: no limit)."""
    if not nbytes:
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (nbytes, nbytes))


def interrupted_run(cmd, work, env, delay):
    """Runs cmd and sends it Control-C (SIGINT) once it has written its first line to standard
    output (the program flushes it) and `delay` more seconds have passed, so the signal never
    arrives before the program is running, however slow the machine."""
    p = subprocess.Popen(cmd, cwd=work, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = b""
    deadline = time.time() + 60
    while not first.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([p.stdout], [], [], 0.1)
        if ready:
            ch = os.read(p.stdout.fileno(), 1)
            if not ch:
                break
            first += ch
    time.sleep(delay)
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=60)
    return subprocess.CompletedProcess(cmd, p.returncode, first + out, err)


def capture(tx, folder, name):
    """Runs one case in a fresh directory; returns what it produced (None for a time-out)."""
    base = os.path.join(folder, name)
    work = tempfile.mkdtemp(prefix="tx-golden-")
    try:
        for entry in os.listdir(folder):
            src = os.path.join(folder, entry)
            if os.path.isfile(src):
                shutil.copy(src, work)
        extra = base + ".files"
        if os.path.isdir(extra):
            shutil.copytree(extra, work, symlinks=True, dirs_exist_ok=True)
        opts, args = [], []
        argl = read(base + ".args").decode("latin-1").splitlines()
        if "--" in argl:
            k = argl.index("--")
            opts, args = argl[:k], argl[k + 1:]
        else:
            args = argl
        env = dict(os.environ)
        env.setdefault("TSLDIR", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        # Expected outputs are the bytes a DOS machine writes; a case's .env may ask for
        # UTF-8 text instead (TSLENCODING=utf-8 or a locale with TSLENCODING emptied).
        env["TSLENCODING"] = "cp866"
        for line in read(base + ".env").decode("latin-1").splitlines():
            if "=" in line:
                k, v = line.split("=", 1)
                env[k] = v.replace("{dir}", work)
        shot = os.path.join(work, name + ".screen.png")
        if os.path.exists(base + ".screen"):
            env["TSLSCREENSHOT"] = shot
            env.setdefault("TSLWINDOW", "0")
        main_word = [name + ".tx"]
        if os.path.exists(base + ".main"):
            main_word = read(base + ".main").decode("latin-1").splitlines()[:1]
        try:
            if os.path.exists(base + ".sigint"):
                p = interrupted_run([tx] + opts + main_word + args, work, env,
                                    float(read(base + ".sigint").strip() or b"0.5"))
            else:
                wrapper = [] if os.path.exists(base + ".unchecked") else WRAPPER
                # Standard input is a pipe that already holds the whole input and is closed
                # at its end, so a program that polls for keys sees all of them however slow
                # the machine (only an input larger than a pipe holds is fed as it runs).
                data = read(base + ".in")
                feed = {"input": data}
                if len(data) <= 65536:
                    r, w = os.pipe()
                    os.write(w, data)
                    os.close(w)
                    feed = {"stdin": r}
                limit = int(read(base + ".rlimit").strip() or b"0")
                try:
                    p = subprocess.run(wrapper + [tx] + opts + main_word + args, cwd=work,
                                       capture_output=True, timeout=600 if wrapper else 60,
                                       env=env, preexec_fn=address_limit(limit), **feed)
                finally:
                    if "stdin" in feed:
                        os.close(feed["stdin"])
        except subprocess.TimeoutExpired:
            return None
        result = {"stdout": p.stdout, "stderr": p.stderr, "status": p.returncode, "written": {}}
        for rep in REPORTS:
            path = os.path.join(work, rep)
            result[rep] = None if os.path.islink(path) else read(path, None)
        result["screen"] = png_pixels.png_digest(shot) if os.path.exists(shot) else None
        prefix = name + ".written."
        for entry in os.listdir(folder):
            if entry.startswith(prefix):
                fname = entry[len(prefix):]
                result["written"][fname] = read(os.path.join(work, fname), None)
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def differs(label, want, got):
    return "%s differs\n--- expected\n%s\n--- got\n%s" % (
        label, show(want), "(missing)" if got is None else show(got))


def run_case(tx, folder, name):
    base = os.path.join(folder, name)
    r = capture(tx, folder, name)
    if r is None:
        return ["timed out"]
    fails = []
    want_status = int(read(base + ".status", b"0").strip() or b"0")
    if r["status"] != want_status:
        fails.append("exit status %d, expected %d" % (r["status"], want_status))
    for label, ext in (("stdout", ".out"), ("stderr", ".errout")):
        if r[label] != read(base + ext):
            fails.append(differs(label, read(base + ext), r[label]))
    for fname, got in sorted(r["written"].items()):
        want = read(base + ".written." + fname)
        if got != want:
            fails.append(differs("written file " + fname, want, got))
    if os.path.exists(base + ".screen"):
        want = read(base + ".screen").decode().strip()
        if r["screen"] != want:
            fails.append("screen digest %s, expected %s" % (r["screen"], want))
    for rep in REPORTS:
        if os.path.exists(base + "." + rep) and r[rep] != read(base + "." + rep):
            fails.append(differs(rep, read(base + "." + rep), r[rep]))
    return fails


def main():
    tx, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sorted(f[:-3] for f in os.listdir(folder) if f.endswith(".tx"))
    only = sys.argv[3:]
    if only:
        names = [n for n in names if n in only]
    if os.environ.get("TX_GOLDEN_SKIP_UNCHECKED"):
        for n in [n for n in names if os.path.exists(os.path.join(folder, n + ".unchecked"))]:
            print("skip %s (unchecked)" % n)
            names.remove(n)
    bad = 0
    for name in names:
        fails = run_case(tx, folder, name)
        if fails:
            bad += 1
            print("FAIL %s/%s" % (os.path.basename(folder), name))
            for f in fails:
                print("  " + f.replace("\n", "\n  "))
        else:
            print("ok   %s" % name)
    print("%d of %d cases passed" % (len(names) - bad, len(names)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
