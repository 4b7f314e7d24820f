#!/usr/bin/env python3
"""Random nests of if/while/for whose branches are decided at run time, assigning and
reading two variables (privates of a procedure, or top-level globals): a read before any
assignment on the path actually taken must fail with the unassigned-variable message, any
other read must print the value.

usage: init_fuzz.py TX SEED COUNT"""
import random
import sys

from txrun import run


class Program:
    def __init__(self, top):
        self.lines = ["integer T, F", "T = 1", "F = 0"]
        self.lines += ["atom y, z"] if top else ["procedure p()", "    atom y, z"]
        self.assigned = {"y": False, "z": False}
        self.reads, self.error, self.loops = 0, None, 0

    def block(self, depth, ind, live):
        for _ in range(random.randint(1, 4)):
            k = random.random()
            v = random.choice("yz")
            if k < 0.3:
                self.lines.append(ind + "%s = %d" % (v, random.randint(1, 9)))
                if live and self.error is None:
                    self.assigned[v] = True
            elif k < 0.5 and depth < 3:
                c = random.choice("TF")
                self.lines.append(ind + "if %s then" % c)
                self.block(depth + 1, ind + "    ", live and c == "T")
                if random.random() < 0.5:
                    self.lines.append(ind + "else")
                    self.block(depth + 1, ind + "    ", live and c == "F")
                self.lines.append(ind + "end if")
            elif k < 0.65 and depth < 3:
                c = random.choice("TF")
                self.lines.append(ind + "while %s do" % c)
                self.block(depth + 1, ind + "    ", live and c == "T")
                self.lines += [ind + "    exit", ind + "end while"]
            elif k < 0.75 and depth < 3:
                c = random.choice("TF")
                self.loops += 1
                self.lines.append(ind + "for i%d = 1 to %s do" % (self.loops, c))
                self.block(depth + 1, ind + "    ", live and c == "T")
                self.lines.append(ind + "end for")
            else:
                self.lines.append(ind + "print(1, %s)" % v)
                if live and self.error is None:
                    if self.assigned[v]:
                        self.reads += 1
                    else:
                        self.error = v


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    random.seed(seed)
    bad = 0
    for n in range(count):
        top = n % 2 == 1
        p = Program(top)
        p.block(0, "" if top else "    ", True)
        if not top:
            p.lines += ["end procedure", "p()"]
        r = run(tx, "\n".join(p.lines) + "\n")
        want = "variable %s has not been assigned a value" % p.error if p.error else None
        if r.message() != want or len(r.out) != p.reads:
            bad += 1
            print("MISMATCH\n%s\n  expected %d values, error %r\n  got %r, error %r"
                  % ("\n".join(p.lines), p.reads, want, r.out, r.message()))
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
