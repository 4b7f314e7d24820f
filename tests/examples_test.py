#!/usr/bin/env python3
"""Runs every program of examples/ the way its header says and checks its exit status and a
key line of its output (and the report files it is meant to write). Each program runs in a
fresh directory with UTF-8 streams, as on a user's UTF-8 system.
usage: examples_test.py TX EXAMPLES_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

# name, arguments, standard input, expected status, a line standard output must hold,
# {file it writes: text (or bytes) it must hold}[, {environment settings}]
CASES = [
    ("hello.tx", [], "", 0, "Hello, world!", {}),
    ("count.tx", [], "слово\n", 0, "5", {}),
    ("count.tx", [], "ab\nвгд\n", 0, "5 characters in 2 lines", {}),
    ("wordfreq.tx", [], "@data/sample.txt", 0, "    2  лиса", {}),
    ("files.tx", ["notes.txt"], "", 0, "notes.txt: 4 lines, 62 bytes", {}),
    ("report.tx", [], "", 0, "гвозди 50 мм           3000      0.012      36.00  10%", {}),
    ("russian.tx", [], "", 0, "сумма чётных из них: 188", {}),
    ("sequences.tx", [], "", 0, "row 2 = 2 4 6 8, find(6) in row 3 at 2", {}),
    ("primes.tx", ["1000"], "", 0, "168 primes up to 1000, the last 997", {}),
    ("queens.tx", [], "", 0, "8 queens: 92 solutions", {}),
    ("calc.tx", [], "2 * (3 + 4) ^ 2\n1 / (2 - 2)\n", 0,
     "1 / (2 - 2): division by zero at column 12", {}),
    ("namespaces.tx", [], "", 0, "3 values, mean 3.309", {}),
    ("tasks.tx", [], "", 0, "all 3 tasks finished", {}),
    ("profile.tx", [], "", 0, "sorted 200 numbers; the counts are in tx.pro",
     {"tx.pro": " 19900 |            if s[j] > s[j + 1] then"}),
    ("trace.tx", [], "", 0, "27 reaches 1 after 111 steps", {"ctrace.out": "=== THE END ==="}),
    ("library.tx", [], "@data/sample.txt", 0, "22 distinct words", {}),
    ("graphics.tx", ["0"], "", 0, "landscape drawn: sky colour 18, sun colour 14",
     {"shot.png": b"\x89PNG"}, {"TSLSCREENSHOT": "shot.png", "TSLWINDOW": "0"}),
]


def main():
    tx, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env = dict(os.environ, TSLENCODING="utf-8")
    env.setdefault("TSLDIR", os.path.dirname(examples))   # the tree's include/: the library
    env.pop("TSLINC", None)
    fails = []
    listed = {c[0] for c in CASES}
    for name in sorted(os.listdir(examples)):
        if name.endswith(".tx") and name not in listed:
            fails.append("%s: no case runs it" % name)
    for name, args, stdin, status, key, reports, *extra in CASES:
        work = tempfile.mkdtemp(prefix="tx-example-")
        try:
            if stdin.startswith("@"):
                with open(os.path.join(examples, stdin[1:]), "rb") as f:
                    data = f.read()
            else:
                data = stdin.encode()
            p = subprocess.run([tx, os.path.join(examples, name)] + args, cwd=work, input=data,
                               capture_output=True, timeout=120,
                               env=dict(env, **(extra[0] if extra else {})))
            out = p.stdout.decode("utf-8", "replace").splitlines()
            what = "%s %s" % (name, " ".join(args))
            if p.returncode != status:
                fails.append("%s: status %d, expected %d\n%s" %
                             (what, p.returncode, status, p.stderr.decode("utf-8", "replace")))
            if key not in out:
                fails.append("%s: no line %r in\n%s" % (what, key, "\n".join(out)))
            for rep, text in reports.items():
                path = os.path.join(work, rep)
                got = open(path, "rb").read() if os.path.exists(path) else None
                if got is not None and isinstance(text, str):
                    got = got.decode("utf-8", "replace")
                if got is None or text not in got:
                    fails.append("%s: %s does not hold %r" % (what, rep, text))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL " + f)
    print("%d example runs, %d failed" % (len(CASES), len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
