#!/usr/bin/env python3
"""Checks the shape of time profiles, whose exact numbers depend on the machine: the busy
line holds most samples, the percentages add up to 100, a small buffer reports its
overflow, and time inside a service goes to the line that called it.
usage: time_profile.py TX"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "profile")
HEADER = re.compile(rb"-- Time profile based on (\d+) samples\.\n")
OVERFLOW = b"-- Sample buffer overflowed - increase size!\n"


def profile_of(tx, name):
    """Runs one program; returns (samples, overflowed, [(percent or None, text)])."""
    work = tempfile.mkdtemp(prefix="tx-profile-")
    try:
        shutil.copy(os.path.join(HERE, name + ".tx"), work)
        env = dict(os.environ, TSLENCODING="cp866")
        p = subprocess.run([tx, name + ".tx"], cwd=work, env=env, capture_output=True, timeout=60)
        if p.returncode != 0:
            raise AssertionError("%s: exit status %d\n%s" % (name, p.returncode, p.stderr))
        if p.stderr != b"\nWriting profile results to tx.pro ...\n":
            raise AssertionError("%s: standard error %r" % (name, p.stderr))
        with open(os.path.join(work, "tx.pro"), "rb") as f:
            report = f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    m = HEADER.match(report)
    if not m:
        raise AssertionError("%s: no header in\n%s" % (name, report.decode("cp866")))
    rest = report[m.end():]
    overflowed = rest.startswith(OVERFLOW)
    if overflowed:
        rest = rest[len(OVERFLOW):]
    intro = (b"-- Left margin shows the percentage of total execution time\n"
             b"-- consumed by the statement(s) on that line.\n\n")
    if not rest.startswith(intro) or not rest.endswith(b"\n\n"):
        raise AssertionError("%s: bad report\n%s" % (name, report.decode("cp866")))
    lines = []
    for line in rest[len(intro):-2].split(b"\n"):
        margin, bar, text = line[:6], line[6:8], line[8:]
        if line[:8] == b"       |":
            lines.append((None, line[8:]))
        elif bar == b" |" and re.fullmatch(rb" *\d+\.\d\d", margin):
            lines.append((float(margin), text))
        else:
            raise AssertionError("%s: bad line %r" % (name, line))
    return int(m.group(1)), overflowed, lines


def check(cond, what, lines):
    if not cond:
        shown = "\n".join("%7s |%s" % ("" if p is None else "%.2f" % p, t.decode("cp866"))
                          for p, t in lines)
        raise AssertionError(what + "\n" + shown)


def share(lines, marker):
    return sum(p or 0 for p, t in lines if marker in t)


def main():
    tx = os.path.abspath(sys.argv[1])

    samples, overflowed, lines = profile_of(tx, "hot_loop")
    check(samples >= 5 and not overflowed, "hot_loop: %d samples" % samples, lines)
    total = sum(p or 0 for p, _ in lines)
    # Each margin is rounded to 0.005.
    check(abs(total - 100) <= 0.005 * len(lines) + 1e-9, "hot_loop: total %.2f" % total, lines)
    check(share(lines, b"-- hot") > 50, "hot_loop: the busy line is not the busiest", lines)
    check(all(p is None for p, t in lines if t == b"    x = 0"), "hot_loop: line never run", lines)

    samples, overflowed, lines = profile_of(tx, "small_buffer")
    check(samples == 10 and overflowed, "small_buffer: %d samples, overflow %s" % (samples, overflowed),
          lines)

    samples, overflowed, lines = profile_of(tx, "sleeping")
    check(share(lines, b"-- sleeps") > 50, "sleeping: the sleep is charged elsewhere", lines)
    print("time profiles ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAIL", e)
        sys.exit(1)
