#!/usr/bin/env python3
"""Feeds truncated and mutated copies of the golden programs to the compiler (`tx --il`),
or with --run to the whole interpreter.

Every run must end with status 0 (it compiled) or 1 (a compile error), within a time limit,
never with a signal or a hang. The mutations are drawn from a fixed seed, so a failure
repeats; a failing source is kept in the work directory and named in the output.
"""
import os
import random
import subprocess
import sys
import tempfile

TOKENS = [b"if", b"then", b"end", b"for", b"to", b"by", b"do", b"while", b"function",
          b"procedure", b"return", b"include", b"with", b"without", b"constant", b"type",
          b"global", b"{", b"}", b"(", b")", b"[", b"]", b"..", b"$", b",", b"=", b"+=",
          b"&", b"\"", b"'", b"\\", b"#", b"1e400", b"#FFFFFFFF", b"\x00", b"\x1a", b"\x7f",
          b"\x96", b"\n", b"--", b"?", b":", b"\xa5\xe1\xab\xa8"]


def mutate(rng, src):
    kind = rng.randrange(5)
    if not src:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40)))
    pos = rng.randrange(len(src) + 1)
    if kind == 0:                                  # truncate
        return src[:pos]
    if kind == 1:                                  # random bytes
        return src[:pos] + bytes(rng.randrange(256) for _ in range(rng.randrange(1, 8))) + src[pos:]
    if kind == 2:                                  # a token where it does not belong
        return src[:pos] + b" " + rng.choice(TOKENS) + b" " + src[pos:]
    if kind == 3:                                  # delete a span
        return src[:pos] + src[pos + rng.randrange(1, 30):]
    lines = src.split(b"\n")                       # swap two lines
    if len(lines) > 2:
        i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
    return b"\n".join(lines)


def main():
    tx, golden = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    # --run: also execute the programs; a run may loop (a time-out is accepted there) or
    # end with any status, but never by a signal.
    run = "--run" in sys.argv[4:]
    sources = []
    for root, _, files in os.walk(golden):
        for f in sorted(files):
            if f.endswith(".tx"):
                with open(os.path.join(root, f), "rb") as h:
                    sources.append(h.read())
    sources.sort()
    rng = random.Random(20261222)
    work = tempfile.mkdtemp(prefix="tx-fuzz-")
    bad = 0
    for n in range(count):
        src = rng.choice(sources) if sources else b""
        for _ in range(rng.randrange(1, 4)):
            src = mutate(rng, src)
        path = os.path.join(work, "case%d.tx" % n)
        with open(path, "wb") as h:
            h.write(src)
        try:
            cmd = [tx, path] if run else [tx, "--il", path]
            p = subprocess.run(cmd, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=3 if run else 10)
            ok = p.returncode >= 0 if run else p.returncode in (0, 1)
            why = "exit status %d" % p.returncode
        except subprocess.TimeoutExpired:
            ok, why = run, "hang"
        if ok:
            os.remove(path)
        else:
            bad += 1
            print("FAIL %s: %s" % (path, why))
    print("%d of %d mutated programs handled" % (count - bad, count))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
