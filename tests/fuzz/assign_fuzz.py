#!/usr/bin/env python3
"""Random assignments between three variables, checked against value semantics: whatever a
statement changes, no other variable's value changes with it (copy-on-write, in-place growth
and slicing must stay invisible).

usage: assign_fuzz.py TX SEED COUNT [STATEMENTS]"""
import random
import sys

from txrun import literal, run, show

VARS = ["a", "b", "c"]


def clone(v):
    return [clone(e) for e in v] if isinstance(v, list) else v


def arith(x, f):
    return [arith(e, f) for e in x] if isinstance(x, list) else f(x)


def rand_val(d=2):
    if d == 0 or random.random() < 0.4:
        return random.choice([0, 1, 2, 7, 1.5, -3])
    return [rand_val(d - 1) for _ in range(random.randint(0, 3))]


def statement(st):
    """One random statement; it updates st and returns its source, or None."""
    x, y, z = (random.choice(VARS) for _ in range(3))
    X, Y, Z = st[x], st[y], st[z]
    seq = isinstance(X, list)
    k = random.randint(0, 15)
    if k == 0:
        st[x] = clone(Y); return "%s = %s" % (x, y)
    if k == 1:
        st[x] = [clone(Y), clone(Z)]; return "%s = {%s, %s}" % (x, y, z)
    if k == 2:
        l = Y if isinstance(Y, list) else [Y]
        r = Z if isinstance(Z, list) else [Z]
        st[x] = clone(l + r); return "%s = %s & %s" % (x, y, z)
    if k == 3 and seq:
        st[x] = clone(X + [Y]); return "%s = append(%s, %s)" % (x, x, y)
    if k == 4 and seq:
        st[x] = clone([Y] + X); return "%s = prepend(%s, %s)" % (x, x, y)
    if k == 5 and seq:
        i = random.randint(1, len(X) + 1); j = random.randint(i - 1, len(X))
        st[x] = clone(X[i - 1:j]); return "%s = %s[%d..%d]" % (x, x, i, j)
    if k == 6 and seq and X:
        i = random.randint(1, len(X)); X[i - 1] = clone(Y); return "%s[%d] = %s" % (x, i, y)
    if k == 7 and seq and X:
        i = random.randint(1, len(X))
        if isinstance(X[i - 1], list) and X[i - 1]:
            j = random.randint(1, len(X[i - 1])); X[i - 1][j - 1] = clone(Y)
            return "%s[%d][%d] = %s" % (x, i, j, y)
    if k == 8 and seq and X:
        i = random.randint(1, len(X)); X[i - 1] = arith(X[i - 1], lambda v: v + 1)
        return "%s[%d] += 1" % (x, i)
    if k == 9 and seq and X and not isinstance(Y, list):
        i = random.randint(1, len(X)); j = random.randint(i - 1, len(X))
        for q in range(i - 1, j): X[q] = Y
        return "%s[%d..%d] = %s" % (x, i, j, y)
    if k == 10 and seq:
        st[x] = clone(X + (Y if isinstance(Y, list) else [Y])); return "%s &= %s" % (x, y)
    if k == 11:
        st[x] = arith(clone(Y), lambda v: v * 1.5); return "%s = %s * 1.5" % (x, y)
    if k == 12 and seq and X:
        i = random.randint(1, len(X)); X[i - 1] = clone(X); return "%s[%d] = %s" % (x, i, x)
    if k == 13:
        st[x] = [clone(Y), clone(Y)]; return "%s = repeat(%s, 2)" % (x, y)
    if k == 14:
        st[x] = arith(X, lambda v: v - 0.5); return "%s = %s - 0.5" % (x, x)
    if k == 15 and seq and X:
        i = random.randint(1, len(X))
        if isinstance(X[i - 1], list) and X[i - 1]:
            n = len(X[i - 1]); j = random.randint(1, n); j2 = random.randint(j - 1, n)
            for q in range(j - 1, j2): X[i - 1][q] = arith(X[i - 1][q], lambda v: v + 2)
            return "%s[%d][%d..%d] += 2" % (x, i, j, j2)
    return None


def one_program(tx, n):
    st = {v: rand_val() for v in VARS}
    lines = ["object a, b, c"] + ["%s = %s" % (v, literal(st[v])) for v in VARS]
    expected = []
    while len(expected) < n:
        s = statement(st)
        if s is None:
            continue
        for v in VARS:                      # keep the values short
            if len(show(st[v])) > 300:
                st[v] = 0
                s += "\n%s = 0" % v
        lines += [s, 'print(1, {a, b, c}) puts(1, "\\n")']
        expected.append(show([st[v] for v in VARS]))
    r = run(tx, "\n".join(lines) + "\n")
    got = r.out.splitlines()
    for i, e in enumerate(expected):
        g = got[i] if i < len(got) else "<nothing> " + r.err
        if g != e:
            print("after statement %d of:\n%s\n  expected %s\n  got      %s" % (i + 1, "\n".join(lines), e, g))
            return False
    return True


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    n = int(sys.argv[4]) if len(sys.argv) > 4 else 60
    random.seed(seed)
    bad = sum(0 if one_program(tx, n) else 1 for _ in range(count))
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
