#!/usr/bin/env python3
"""Writes the expected files of golden cases from what tx does now: NAME.out, NAME.errout,
NAME.status (and NAME.tx.err with --err, NAME.tx.pro with --pro; NAME.screen when the case
has one). Only for cases whose output was checked by hand.
usage: regold.py TX FOLDER [--err] [--pro] CASE..."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import run_golden  # noqa: E402


def main():
    tx, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with_err = "--err" in sys.argv[3:]
    with_pro = "--pro" in sys.argv[3:]
    for name in [a for a in sys.argv[3:] if not a.startswith("--")]:
        result = run_golden.capture(tx, folder, name)
        base = os.path.join(folder, name)
        for ext, data in ((".out", result["stdout"]), (".errout", result["stderr"])):
            if data:
                open(base + ext, "wb").write(data)
            elif os.path.exists(base + ext):
                os.remove(base + ext)
        if result["status"]:
            open(base + ".status", "w").write("%d\n" % result["status"])
        elif os.path.exists(base + ".status"):
            os.remove(base + ".status")
        if result["screen"] is not None:
            open(base + ".screen", "w").write(result["screen"] + "\n")
        if with_err and result["tx.err"] is not None:
            open(base + ".tx.err", "wb").write(result["tx.err"])
        if with_pro and result["tx.pro"] is not None:
            open(base + ".tx.pro", "wb").write(result["tx.pro"])
        print("wrote", name)


if __name__ == "__main__":
    main()
