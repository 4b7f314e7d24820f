"""Runs one Tarsel program with tx in a scratch directory."""
import os
import shutil
import subprocess
import tempfile


class Result:
    def __init__(self, out, err, status, report):
        self.out, self.err, self.status, self.report = out, err, status, report

    def message(self):
        """The first line of the error message on standard error, or None."""
        if self.status == 0:
            return None
        lines = self.err.splitlines()
        return lines[2].rstrip() if len(lines) > 2 else self.err


def run(tx, source, timeout=60):
    work = tempfile.mkdtemp(prefix="tx-fuzz-")
    try:
        with open(os.path.join(work, "t.tx"), "w", encoding="latin-1") as f:
            f.write(source)
        # The outputs are compared as bytes: code page 866, whatever the locale.
        p = subprocess.run([tx, "t.tx"], cwd=work, capture_output=True, timeout=timeout,
                           stdin=subprocess.DEVNULL, env=dict(os.environ, TSLENCODING="cp866"))
        report = None
        if os.path.exists(os.path.join(work, "tx.err")):
            with open(os.path.join(work, "tx.err"), encoding="latin-1") as f:
                report = f.read()
        return Result(p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode, report)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def show(x):
    """The text print() writes for a value of the model (lists, ints, floats)."""
    if isinstance(x, list):
        return "{" + ",".join(show(e) for e in x) + "}"
    if isinstance(x, int):
        return str(x)
    return "%.10g" % x


def literal(x):
    if isinstance(x, list):
        return "{" + ", ".join(literal(e) for e in x) + "}"
    return repr(x)
