#!/usr/bin/env python3
"""The ./tx script as users start it: through a symbolic link, as the interpreter of an
extensionless "#!/usr/bin/env tx" script found on PATH, with the program on standard input;
and once the build is up to date it starts the binary without running cmake at all.
usage: tx_script_test.py ROOT"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    root = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="tx-script-")
    fails = []
    try:
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.join(root, "tx"), os.path.join(bin_dir, "tx"))
        env = dict(os.environ, TSLENCODING="cp866", PATH=bin_dir + os.pathsep + os.environ["PATH"])
        env.pop("TSLDIR", None)
        hello = os.path.join(root, "examples", "hello.tx")

        def run(args, stdin=b"", path=None):
            e = dict(env, PATH=path) if path else env
            return subprocess.run(args, cwd=work, env=e, input=stdin, capture_output=True,
                                  timeout=1800)

        # Through the link (this first run may build the interpreter).
        r = run([os.path.join(bin_dir, "tx"), hello])
        if r.returncode != 0 or r.stdout != b"Hello, world!\n":
            fails.append("through a link: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
        # Up to date: a cmake first on PATH must not be called.
        fake = os.path.join(work, "fake")
        os.makedirs(fake)
        marker = os.path.join(work, "cmake-ran")
        with open(os.path.join(fake, "cmake"), "w") as f:
            f.write("#!/bin/sh\ntouch %s\nexit 1\n" % marker)
        os.chmod(os.path.join(fake, "cmake"), 0o755)
        r = run([os.path.join(bin_dir, "tx"), hello], path=fake + os.pathsep + env["PATH"])
        if os.path.exists(marker) or r.stdout != b"Hello, world!\n":
            fails.append("up to date, but cmake ran (or the run failed: %r %r)" % (r.stdout, r.stderr))
        # A script without extension, started by the kernel through env and PATH; its words.
        script = os.path.join(work, "greet")
        with open(script, "w") as f:
            f.write('#!/usr/bin/env tx\nsequence a\na = command_line()\n'
                    'printf(1, "hi %s\\n", {a[3]})\n')
        os.chmod(script, 0o755)
        r = run([script, "there"])
        if r.returncode != 0 or r.stdout != b"hi there\n":
            fails.append("extensionless script: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
        # The program on standard input, with the library of the tree (TSLDIR from ./tx).
        r = run(["tx", "-"], b'include text.txi\nputs(1, upper("piped") & "\\n")\n')
        if r.returncode != 0 or r.stdout != b"PIPED\n":
            fails.append("tx -: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL " + f)
    print("./tx script: %s" % ("failed" if fails else "ok"))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
