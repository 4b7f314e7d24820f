#!/usr/bin/env python3
"""The front end running out of host memory ends with the out-of-memory message and status 1.

Usage: front_end_memory_test.py TX

tx runs under an address-space limit (RLIMIT_AS) a little above what it needs to run a tiny
program (measured here, so the level follows the machine's libraries), with a small linear
memory: the compiler's own storage (the source text, its tables and IL) then has no room to
grow. Two sources exhaust it: a one-line expression of 5 MB, and a main file on standard input
that is one endless line.
"""
import os
import resource
import subprocess
import sys
import tempfile
import threading

MESSAGE = b"Your program has run out of memory.\nOne moment please...\n"
ENV = dict(os.environ, TX_LINEAR_MB="64", TSLENCODING="cp866")
MARGIN_MB = 24   # above the tiny program's need; far below what the sources below take


def limited(mb):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
    return set_limit


def run(tx, args, limit_mb, cwd, stdin=subprocess.DEVNULL, feed=None):
    """(status, stdout, stderr); `feed` writes standard input until tx stops reading."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen([tx] + args, cwd=cwd, env=ENV, stdin=stdin, stdout=out,
                             stderr=err, preexec_fn=limited(limit_mb))
        if feed:
            threading.Thread(target=feed, args=(p.stdin,), daemon=True).start()
        status = p.wait(timeout=120)
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def smallest_limit(tx, cwd):
    """The smallest limit (MiB) under which a tiny program runs normally."""
    ok = lambda mb: run(tx, ["small.tx"], mb, cwd)[:2] == (0, b"1\n")
    lo, hi = 16, 4096
    if not ok(hi):
        raise SystemExit("tx does not run under a 4 GiB address-space limit")
    while hi - lo > 4:
        mid = (lo + hi) // 2
        if ok(mid):
            hi = mid
        else:
            lo = mid
    return hi


def endless_line(pipe):
    chunk = b"x" * (1 << 20)
    try:
        while True:
            pipe.write(chunk)
    except (BrokenPipeError, ValueError, OSError):
        pass


def main():
    tx = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "small.tx"), "w") as f:
            f.write("? 1\n")
        with open(os.path.join(d, "long_line.tx"), "w") as f:
            f.write("? " + "1+" * 2500000 + "1\n")
        limit = smallest_limit(tx, d) + MARGIN_MB
        cases = [
            ("5 MB one-line expression", ["long_line.tx"], subprocess.DEVNULL, None),
            ("endless main-file line on standard input", ["-"], subprocess.PIPE, endless_line),
        ]
        for name, args, stdin, feed in cases:
            status, _, err = run(tx, args, limit, d, stdin, feed)
            if status != 1 or MESSAGE not in err or b"terminate" in err:
                failures += 1
                print(f"FAIL {name} (limit {limit} MiB): status {status}, stderr {err[-300:]!r}")
            else:
                print(f"ok   {name} (limit {limit} MiB)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
