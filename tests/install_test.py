#!/usr/bin/env python3
"""Installs the build to a temporary prefix and runs the installed tx from an unrelated
directory: it must find its include folder from its own location, also after the whole
installed tree has been moved to another prefix.
usage: install_test.py CMAKE BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile


def run(tx, cwd, program, env):
    with open(os.path.join(cwd, "prog.tx"), "w", encoding="utf-8") as f:
        f.write(program)
    return subprocess.run([tx, "prog.tx"], cwd=cwd, env=env, capture_output=True, timeout=60)


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    top = tempfile.mkdtemp(prefix="tx-install-")
    fails = []
    try:
        prefix = os.path.join(top, "first")
        p = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True)
        if p.returncode != 0:
            print(p.stdout.decode(), p.stderr.decode())
            return 1
        for path in ["bin/tx", "share/man/man1/tx.1", "share/doc/tarsel/README.md"]:
            if not os.path.exists(os.path.join(prefix, path)):
                fails.append("not installed: " + path)
        # A library file of the installed tree, as the standard library would be.
        inc = os.path.join(prefix, "share", "tarsel", "include")
        os.makedirs(inc, exist_ok=True)
        with open(os.path.join(inc, "install_check.txi"), "w") as f:
            f.write('global procedure greet()\n    puts(1, "found the library\\n")\nend procedure\n')
        env = {k: v for k, v in os.environ.items() if k not in ("TSLDIR", "TSLINC")}
        env["TSLENCODING"] = "cp866"
        elsewhere = os.path.join(top, "elsewhere")
        os.makedirs(elsewhere)
        program = "include install_check.txi\ngreet()\n"
        moved = os.path.join(top, "moved", "prefix")
        os.makedirs(os.path.dirname(moved))
        for label, root in (("installed", prefix), ("moved", moved)):
            if label == "moved":
                shutil.move(prefix, moved)
            r = run(os.path.join(root, "bin", "tx"), elsewhere, program, env)
            if r.returncode != 0 or r.stdout != b"found the library\n":
                fails.append("%s copy: status %d, stdout %r, stderr %r" %
                             (label, r.returncode, r.stdout, r.stderr))
        # The help names every environment setting.
        h = subprocess.run([os.path.join(moved, "bin", "tx"), "--help"], capture_output=True)
        for word in [b"TSLDIR", b"TSLINC", b"TSLENCODING", b"TSLSCREENSHOT", b"TX_LINEAR_MB"]:
            if word not in h.stdout:
                fails.append("--help does not mention " + word.decode())
        # The installed example of the standard library runs from elsewhere.
        docs = os.path.join(moved, "share", "doc", "tarsel", "examples")
        r = subprocess.run([os.path.join(moved, "bin", "tx"), os.path.join(docs, "library.tx")],
                           cwd=elsewhere, env=dict(env, TSLENCODING="utf-8"),
                           capture_output=True, timeout=60,
                           input=open(os.path.join(docs, "data", "sample.txt"), "rb").read())
        if r.returncode != 0 or b"22 distinct words\n" not in r.stdout:
            fails.append("installed examples/library.tx: status %d, %r, %r"
                         % (r.returncode, r.stdout, r.stderr))
        # The shipped standard library, when there is one, is reachable the same way.
        shipped = os.path.join(moved, "share", "tarsel", "include")
        for name in sorted(os.listdir(shipped)):
            if name.endswith(".txi") and name != "install_check.txi":
                r = run(os.path.join(moved, "bin", "tx"), elsewhere, "include %s\n" % name, env)
                if r.returncode != 0:
                    fails.append("including %s: status %d, %r" % (name, r.returncode, r.stderr))
        # and works: routines of several of its files, by their English and Russian names
        program = ('include sort.txi\ninclude text.txi\ninclude get.txi\n'
                   '? sort({3, 1, 2})\nputs(1, прописные("abc") & "\\n")\nprint(1, value("{1, 2}"))\n')
        r = run(os.path.join(moved, "bin", "tx"), elsewhere, program, env)
        if r.returncode != 0 or r.stdout != b"{1,2,3}\nABC\n{0,{1,2},6}":
            fails.append("standard library: status %d, stdout %r, stderr %r" %
                         (r.returncode, r.stdout, r.stderr))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for f in fails:
        print("FAIL " + f)
    print("install: %s" % ("failed" if fails else "ok"))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
