#!/usr/bin/env python3
"""Random expressions over atoms and sequences, checked against a model of the operators.

usage: arith_fuzz.py TX SEED COUNT [expr|if|while|elsif]

expr prints the value of each expression; the other modes use it as a condition, where
'and'/'or' skip their right operand (except inside function arguments)."""
import math
import random
import struct
import sys

from txrun import run, show

MIN, MAX = -1073741824, 1073741823


class Fatal(Exception):
    pass


def isseq(x):
    return isinstance(x, list)


def norm_int(v):
    return v if MIN <= v <= MAX else float(v)


def in_band(a, b):
    # the products that integer multiplication computes exactly; others become doubles
    f16 = lambda v: -32768 <= v <= 32767
    f8 = lambda v: -128 <= v <= 127
    if f16(a):
        if -16383 <= b <= 16383:
            return True
        if f8(a):
            return -4194303 <= b <= 4194303
        return f16(b) and -16383 <= a <= 16383
    return f8(b) and -4194303 <= a <= 4194303


def counts_as_zero(d):
    return (struct.unpack("<Q", struct.pack("<d", d))[0] >> 32) == 0


RELATIONS = {"<": lambda p, q: p < q, ">": lambda p, q: p > q, "=": lambda p, q: p == q,
             "!=": lambda p, q: p != q, "<=": lambda p, q: p <= q, ">=": lambda p, q: p >= q}


def atom_op(op, a, b):
    if op in RELATIONS:
        return int(RELATIONS[op](a, b))
    if isinstance(a, int) and isinstance(b, int):
        if op == "+": return norm_int(a + b)
        if op == "-": return norm_int(a - b)
        if op == "*": return a * b if in_band(a, b) else float(a) * float(b)
        if op == "/":
            if b == 0: raise Fatal("attempt to divide by 0")
            return norm_int(a // b) if a % b == 0 else a / b
        if op == "rem":
            if b == 0: raise Fatal("can't get remainder of a number divided by 0")
            return int(math.fmod(a, b))
        if op == "and": return int(a != 0 and b != 0)
        if op == "or": return int(a != 0 or b != 0)
        if op == "xor": return int((a != 0) != (b != 0))
    x, y = float(a), float(b)
    if op == "+": return x + y
    if op == "-": return x - y
    if op == "*": return x * y
    if op == "/":
        if counts_as_zero(y): raise Fatal("attempt to divide by 0")
        return x / y
    if op == "rem":
        if counts_as_zero(y): raise Fatal("can't get remainder of a number divided by 0")
        return math.fmod(x, y)
    tx_, ty = not counts_as_zero(x), not counts_as_zero(y)
    if op == "and": return int(tx_ and ty)
    if op == "or": return int(tx_ or ty)
    if op == "xor": return int(tx_ != ty)
    raise AssertionError(op)


def general(op, a, b):
    if not isseq(a) and not isseq(b): return atom_op(op, a, b)
    if not isseq(a): return [general(op, a, e) for e in b]
    if not isseq(b): return [general(op, e, b) for e in a]
    if len(a) != len(b):
        raise Fatal("sequence lengths are not the same (%d != %d)" % (len(a), len(b)))
    return [general(op, x, y) for x, y in zip(a, b)]


def unary(op, a):
    if isseq(a): return [unary(op, e) for e in a]
    if op == "neg": return norm_int(-a) if isinstance(a, int) else -a
    if op == "not": return int(a == 0) if isinstance(a, int) else int(counts_as_zero(a))
    if isinstance(a, int): return a
    f = math.floor(a)
    return int(f) if abs(f) < 1073741823.0 else float(f)


def compare(a, b):
    if not isseq(a) and not isseq(b): return (a > b) - (a < b)
    if not isseq(a): return -1
    if not isseq(b): return 1
    for x, y in zip(a, b):
        c = compare(x, y)
        if c: return c
    return (len(a) > len(b)) - (len(a) < len(b))


def concat(a, b):
    if isseq(a) and isseq(b): return a + b
    if isseq(a): return a + [b]
    if isseq(b): return [a] + b
    return [a, b]


def seq_builtin(f, a, b):
    if f == "length":
        if not isseq(a): raise Fatal("length of an atom is not defined")
        return len(a)
    if f == "append":
        if not isseq(a): raise Fatal("first argument of append must be a sequence")
        return a + [b]
    if f == "prepend":
        if not isseq(a): raise Fatal("first argument of prepend must be a sequence")
        return [b] + a
    if f == "repeat":
        if isseq(b): raise Fatal("repetition count must be an atom")
        if b < 0: raise Fatal("repetition count must not be negative")
        if isinstance(b, float) and b > 1073741823: raise Fatal("repetition count is too large")
        if b > 100000: raise OverflowError
        return [a] * int(b)
    if f == "find":
        if not isseq(b): raise Fatal("second argument of find() must be a sequence")
        return next((i + 1 for i, e in enumerate(b) if compare(a, e) == 0), 0)
    if not isseq(a): raise Fatal("first argument of match() must be a sequence")
    if not a: raise Fatal("first argument of match() must be a non-empty sequence")
    if not isseq(b): raise Fatal("second argument of match() must be a sequence")
    for i in range(len(b) - len(a) + 1):
        if all(compare(x, y) == 0 for x, y in zip(a, b[i:i + len(a)])): return i + 1
    return 0


LEAVES = ["0", "1", "(-1)", "2", "3", "(-7)", "1073741823", "(-1073741824)", "70000", "16384",
          "1.5", "(-0.5)", "2.25", "0.5", "{1,2}", "{0.5,3}", "{1,{2,3}}", "{}", "{0,-2}", "v"]
BINARY = ["+", "-", "*", "/", "<", ">", "=", "!=", "<=", ">=", "and", "or", "xor", "&"]


def leaf_value(t):
    if t == "v": return [3, 1.5]
    return eval(t.replace("{", "[").replace("}", "]"))


def gen(d):
    """A random expression: its source text and its tree."""
    if d == 0 or random.random() < 0.25:
        t = random.choice(LEAVES)
        # w() hides the value from constant folding
        return ("w(%s)" % t if random.random() < 0.5 else t), leaf_value(t)
    k = random.random()
    if k < 0.5:
        op = random.choice(BINARY)
        (sa, va), (sb, vb) = gen(d - 1), gen(d - 1)
        return "(%s %s %s)" % (sa, op, sb), ("bin", op, va, vb)
    if k < 0.6:
        sa, va = gen(d - 1)
        return "(-(%s))" % sa, ("un", "neg", va)
    if k < 0.67:
        sa, va = gen(d - 1)
        return "(not (%s))" % sa, ("un", "not", va)
    if k < 0.74:
        sa, va = gen(d - 1)
        return "floor(%s)" % sa, ("un", "floor", va)
    (sa, va), (sb, vb) = gen(d - 1), gen(d - 1)
    if k < 0.81: return "remainder(%s, %s)" % (sa, sb), ("rem", va, vb)
    if k < 0.87: return "compare(%s, %s)" % (sa, sb), ("cmp", va, vb)
    if k < 0.92: return "equal(%s, %s)" % (sa, sb), ("eq", va, vb)
    f = random.choice(["length", "append", "prepend", "repeat", "find", "match"])
    if f == "length": return "length(%s)" % sa, ("seq", f, va, None)
    return "%s(%s, %s)" % (f, sa, sb), ("seq", f, va, vb)


def truth(x):
    if isseq(x): raise Fatal("true/false condition must be an ATOM")
    return x != 0


def ev(t, cond):
    """Evaluates a tree; with cond set, and/or short-circuit outside function arguments."""
    if not isinstance(t, tuple): return t
    kind = t[0]
    if kind == "bin":
        op = t[1]
        if cond and op in ("and", "or"):
            a = ev(t[2], cond)
            if op == "and" and not truth(a): return 0
            if op == "or" and truth(a): return 1
            return int(truth(ev(t[3], cond)))
        a, b = ev(t[2], cond), ev(t[3], cond)
        return concat(a, b) if op == "&" else general(op, a, b)
    if kind == "un":
        return unary(t[1], ev(t[2], cond and t[1] != "floor"))
    if kind == "rem":
        a, b = ev(t[1], False), ev(t[2], False)
        if isinstance(a, int) and isinstance(b, int) and b == 0:
            raise Fatal("Can't get remainder of a number divided by 0")
        return general("rem", a, b)
    if kind == "cmp": return compare(ev(t[1], False), ev(t[2], False))
    if kind == "eq": return int(compare(ev(t[1], False), ev(t[2], False)) == 0)
    return seq_builtin(t[1], ev(t[2], False), None if t[3] is None else ev(t[3], False))


PROLOGUE = "function w(object x) return x end function\nsequence v\nv = {3, 1.5}\n"
STATEMENT = {
    "expr": "print(1, %s)\n",
    "if": 'if %s then puts(1, "T") else puts(1, "F") end if\n',
    "while": 'while %s do puts(1, "T") exit end while puts(1, "F")\n',
    "elsif": 'if w(0) then puts(1, "X") elsif %s then puts(1, "T") else puts(1, "F") end if\n',
}


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    mode = sys.argv[4] if len(sys.argv) > 4 else "expr"
    random.seed(seed)
    bad = 0
    for _ in range(count):
        src, tree = gen(4)
        try:
            value = ev(tree, mode != "expr")
            if mode == "expr": expected = show(value)
            else: expected = {"while": "TF"}.get(mode, "T") if truth(value) else "F"
        except Fatal as f:
            expected = "FATAL " + str(f)
        except (OverflowError, ZeroDivisionError, ValueError):
            continue
        r = run(tx, PROLOGUE + STATEMENT[mode] % src)
        got = r.out if r.status == 0 else "FATAL " + r.message()
        if got != expected:
            bad += 1
            print("MISMATCH %s\n  expected %s\n  got      %s" % (src, expected, got))
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
