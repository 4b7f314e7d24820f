#!/usr/bin/env python3
"""Random nested values printed by '?', print, the error report (a global of random name
length) and a type-check failure, checked against a model of the object printer.

usage: print_fuzz.py TX SEED COUNT"""
import random
import sys

from txrun import literal, run


class Printer:
    def __init__(self, width, pretty, budget=2147483647, col=0, margin=0, chars=False):
        self.out, self.col, self.budget, self.width = [], col, budget, width
        self.depth, self.margin, self.pretty, self.chars = 0, margin, pretty, chars

    def text(self):
        return "".join(self.out)

    def line_check(self, k):
        if self.budget == 0 or self.col + k <= self.width:
            return
        self.col = 0
        self.budget -= 1
        if self.budget == 0:
            self.out.append("..."); self.col = -1
        else:
            self.out.append("\n")

    def element_line(self):
        if self.col > 0:
            self.out.append("\n"); self.col = 0
        n = 2 * self.depth + self.margin
        self.out.append(" " * n); self.col += n
        self.budget -= 1
        if self.budget == 0:
            self.out.append("..."); self.col = -1

    def render(self, x):
        if self.budget == 0:
            return
        if isinstance(x, int):
            t = str(x)
            if self.chars and 32 <= x <= 127:
                t += "'" + chr(x) + "'"
            self.out.append(t); self.col += len(t)
            return
        if not isinstance(x, list):
            t = "%.10g" % x
            self.out.append(t); self.col += len(t)
            return
        self.line_check(1)
        if self.col == -1:
            return
        brk = self.pretty and any(isinstance(e, list) and e for e in x)
        self.out.append("{"); self.col += 1
        if x:
            self.depth += 1
            for e in x[:-1]:
                if brk: self.element_line()
                self.render(e)
                if self.col == -1: return
                self.out.append(","); self.col += 1
                self.line_check(6)
                if self.col == -1: return
            if brk: self.element_line()
            self.render(x[-1])
            if self.col == -1: return
            self.depth -= 1
        if brk: self.element_line()
        if self.col != -1:
            self.out.append("}"); self.col += 1


ATOMS = [0, 7, -3, 65, 32, 127, 200, 123456, 1073741823, -1073741824, 1.5, -0.25,
         0.3333333333333333, 1e100, 12345.678]


def rand_val(d):
    if d == 0 or random.random() < 0.35:
        return random.choice(ATOMS)
    return [rand_val(d - 1) for _ in range(random.choice([0, 1, 2, 3, 5, 8, 15, 30]))]


def render(x, *args, **kw):
    p = Printer(*args, **kw)
    p.render(x)
    return p.text()


def check(what, expected, got, x):
    if expected != got:
        print("MISMATCH (%s) for %s\n--- expected\n%s\n--- got\n%s" % (what, literal(x), expected, got))
        return 1
    return 0


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    random.seed(seed)
    bad = 0
    for _ in range(count):
        x = rand_val(4)
        if len(literal(x)) > 20000:
            continue
        name = "x" * random.randint(1, 90)
        r = run(tx, "object %s\n%s = %s\n? %s\nprint(1, %s)\n? 1/0\n" % (name, name, literal(x), name, name))
        bad += check("?, print", render(x, 72, True) + "\n" + render(x, 10 ** 9, False), r.out, x)
        report = r.report.split("    %s = " % name, 1)[1][:-3]
        bad += check("report", render(x, 77, True, 500, len(name) + 6, len(name) + 7, True), report, x)
        if isinstance(x, list):
            r = run(tx, "type t(object v)\n    return 0\nend type\nt y\ny = %s\n" % literal(x))
            on_file = r.report.split("y is ", 1)[1].split(" \n", 1)[0]
            on_screen = r.err.split("y is ", 1)[1].split(" \n", 1)[0]
            bad += check("type check, file", render(x, 50, False, 1, 0, 1, True), on_file, x)
            bad += check("type check, screen", render(x, 50, False, 1, 0, 1), on_screen, x)
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
