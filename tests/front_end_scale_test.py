#!/usr/bin/env python3
"""A source with a very large number of warnings compiles in bounded time.

Usage: front_end_scale_test.py TX

400000 unused variables give 400000 distinct warnings; recording each one must not compare it
with every text recorded before (that took minutes). The limit only tells a finished run from
one that does not end: the run takes a few seconds.
"""
import os
import subprocess
import sys
import tempfile

COUNT = 400000
LIMIT_SECONDS = 120


def main():
    tx = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "unused.tx"), "w") as f:
            f.writelines(f"integer v{i}\n" for i in range(COUNT))
            f.write("? 1\n")
        try:
            r = subprocess.run([tx, "unused.tx"], cwd=d, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"FAIL: {COUNT} warnings: not done after {LIMIT_SECONDS} s")
            return 1
    warnings = r.stderr.count(b"Warning: local variable v")
    if r.returncode != 0 or r.stdout != b"1\n" or warnings != COUNT:
        print(f"FAIL: status {r.returncode}, stdout {r.stdout[:40]!r}, {warnings} warnings shown")
        return 1
    print(f"ok   {COUNT} warnings recorded and shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
