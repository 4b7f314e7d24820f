#!/usr/bin/env python3
"""Random printf conversions (flags - + 0, widths, precisions, d x o e f g s) on integers,
doubles inside and outside the 32-bit range and strings, checked against the C library's
formatting of the same conversion.

usage: printf_fuzz.py TX SEED COUNT"""
import ctypes
import random
import sys

from txrun import run

libc = ctypes.CDLL(None)
VALUES = [0, 1, -1, 42, -42, 255, 1073741823, -1073741824, 2147483647, -2147483648,
          2147483648, 4294967295, 3e10, -3e10, 1.5, -2.5, 0.1, 123.456, 1e-5, 1e20, 65, 7.99, -7.99]
TEXTS = ["abc", "x", "", "hello world"]


def c_format(conv, v):
    buf = ctypes.create_string_buffer(4096)
    if isinstance(v, str):
        libc.snprintf(buf, 4096, conv.encode(), v.encode())
    elif isinstance(v, float):
        libc.snprintf(buf, 4096, conv.encode(), ctypes.c_double(v))
    else:
        libc.snprintf(buf, 4096, conv.encode(), ctypes.c_long(v))
    return buf.value.decode()


def expected(conv, letter, v):
    """The text of one conversion, or None when the value is refused."""
    if letter == "s":
        return c_format("%" + conv + "s", v)
    if letter in "dxo":
        if -2147483648 <= v <= 2147483647:
            n = int(v)
            if letter == "d":
                return c_format("%" + conv + "ld", n)
            return c_format("%" + conv + ("lX" if letter == "x" else "lo"), n & 0xFFFFFFFF)
        if letter == "d":
            return c_format("%" + conv.split(".")[0] + ".0f", float(v))
        if 0 < v <= 4294967295:
            return c_format("%" + conv + ("lX" if letter == "x" else "lo"), int(v))
        return None
    return c_format("%" + conv + letter, float(v))


def main():
    tx, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    random.seed(seed)
    bad = 0
    for _ in range(count):
        fmt, args, exp = "", [], ""
        for _ in range(8):
            letter = random.choice("dxoefgs")
            conv = "".join(random.sample("-+0", random.randint(0, 2)))
            conv += random.choice(["", "1", "5", "12"]) + random.choice(["", "", ".0", ".2", ".5"])
            v = random.choice(TEXTS if letter == "s" else VALUES)
            e = expected(conv, letter, v)
            if e is None:
                continue
            fmt += "%" + conv + letter + "|"
            args.append('"%s"' % v if letter == "s" else repr(v))
            exp += e + "|"
        prog = 'printf(1, "%s", {%s})\n' % (fmt, ", ".join(args))
        r = run(tx, prog)
        if r.out != exp:
            bad += 1
            print("MISMATCH %s  expected %s\n  got      %s %s" % (prog, exp, r.out, r.err))
    print("%d mismatches" % bad)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
