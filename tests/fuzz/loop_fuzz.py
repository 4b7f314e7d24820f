#!/usr/bin/env python3
"""Random for loops (integer and double bounds and steps, the ends of the integer range),
checked against counting by repeated addition.

usage: loop_fuzz.py TX SEED COUNT"""
import random
import sys

from txrun import run, show

VALUES = [0, 1, -1, 2, 3, -3, 10, 0.5, -0.5, 1.5, 0.1, -2.5, 0.25,
          1073741823, -1073741824, 1073741822, 1e10]


def model(a, b, c):
    out, v = [], a
    up = c >= 0
    if (v > b) if up else (v < b):
        return out
    while True:
        out.append(show(v))
        if len(out) == 12:              # the program exits after 12 rounds
            return out
        v = v + c
        if isinstance(v, int) and not (-1073741824 <= v <= 1073741823):
            v = float(v)
        if (v > b) if up else (v < b):
            return out


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    random.seed(seed)
    bad = 0
    for _ in range(count):
        lines, expected = ["integer n"], []
        for _ in range(20):
            a, b, c = (random.choice(VALUES) for _ in range(3))
            by = " by %r" % c
            if random.random() < 0.2:
                c, by = 1, ""
            lines += ["n = 0", "for i = %r to %r%s do" % (a, b, by),
                      '    print(1, i) puts(1, " ")',
                      "    n += 1 if n = 12 then exit end if",
                      "end for", 'puts(1, "|\\n")']
            out = model(a, b, c)
            expected.append(" ".join(out) + (" " if out else "") + "|")
        r = run(tx, "\n".join(lines) + "\n")
        got = r.out.splitlines()
        for i, e in enumerate(expected):
            g = got[i] if i < len(got) else "<nothing> " + r.err
            if g != e:
                bad += 1
                print("MISMATCH %s\n  expected %s\n  got      %s" % (lines[2 + 6 * i], e, g))
                break
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
