#!/usr/bin/env python3
"""The reference pages of the standard library: up to date with tools/libdocs.py, naming
every global routine and constant of each include file in English and in Russian, and with
every example running cleanly (status 0, nothing on standard error: no warnings either).
usage: lib_docs_test.py TX REPO"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GLOBAL = re.compile(r"^global\s+(?:function|procedure|type)\s+([^\s(]+)", re.M)
CONSTANT = re.compile(r"^global\s+constant\s+(.*?)(?=^\S)", re.M | re.S)


def globals_of(text):
    names = set(GLOBAL.findall(text))
    for block in CONSTANT.findall(text + "\nend"):
        block = re.sub(r"--[^\n]*", "", block)
        depth, item = 0, ""
        for ch in block:
            depth += ch in "({"
            depth -= ch in ")}"
            if ch == "," and depth == 0:
                names.add(item.split("=")[0].strip())
                item = ""
            else:
                item += ch
        if item.strip():
            names.add(item.split("=")[0].strip())
    return {n for n in names if n}


def main():
    tx, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    fails = []
    # the pages are what the generator writes now
    fresh = tempfile.mkdtemp(prefix="tx-libdocs-")
    subprocess.run([sys.executable, os.path.join(repo, "tools", "libdocs.py"), fresh], check=True)
    for lang in ("docs/lib", "docs/lib/ru"):
        for name in sorted(os.listdir(os.path.join(fresh, lang))):
            if not name.endswith(".md"):
                continue
            with open(os.path.join(fresh, lang, name), "rb") as f:
                want = f.read()
            try:
                with open(os.path.join(repo, lang, name), "rb") as f:
                    have = f.read()
            except FileNotFoundError:
                have = None
            if have != want:
                fails.append("%s/%s is not what tools/libdocs.py writes" % (lang, name))
    shutil.rmtree(fresh, ignore_errors=True)

    include = os.path.join(repo, "include")
    for txi in sorted(os.listdir(include)):
        if not txi.endswith(".txi"):
            continue
        base = txi[:-4]
        with open(os.path.join(include, txi), encoding="utf-8") as f:
            names = globals_of(f.read())
        for lang in ("docs/lib", "docs/lib/ru"):
            path = os.path.join(repo, lang, base + ".md")
            if not os.path.exists(path):
                fails.append("%s has no page %s" % (txi, path))
                continue
            with open(path, encoding="utf-8") as f:
                doc = f.read()
            for n in sorted(names):
                if "`%s`" % n not in doc:
                    fails.append("%s/%s.md does not name %s" % (lang, base, n))

    env = dict(os.environ)
    env.update({"TSLDIR": repo, "TSLENCODING": "cp866", "TSLWINDOW": "0"})
    env.pop("TSLINC", None)
    count = 0
    for lang in ("docs/lib", "docs/lib/ru"):
        for name in sorted(os.listdir(os.path.join(repo, lang))):
            if not name.endswith(".md"):
                continue
            with open(os.path.join(repo, lang, name), encoding="utf-8") as f:
                blocks = re.findall(r"```tx\n(.*?)```", f.read(), re.S)
            for i, code in enumerate(blocks):
                work = tempfile.mkdtemp(prefix="tx-libdoc-")
                try:
                    with open(os.path.join(work, "example.tx"), "w", encoding="utf-8") as f:
                        f.write(code)
                    p = subprocess.run([tx, "example.tx"], cwd=work, env=env, input=b"k",
                                       capture_output=True, timeout=60)
                    count += 1
                    if p.returncode != 0 or p.stderr:
                        fails.append("%s/%s example %d: status %d, stderr %r\n%s" %
                                     (lang, name, i + 1, p.returncode, p.stderr, code))
                finally:
                    shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL " + f)
    print("%d examples run, %d faults" % (count, len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
