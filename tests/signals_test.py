#!/usr/bin/env python3
"""Control-C and the termination signals end a run cleanly, from wherever the run is.

usage: signals_test.py TX

- 40 runs of a program writing a file, each interrupted at a random moment (Control-C,
  SIGTERM, SIGHUP, SIGQUIT): every run ends (none hangs), with status 1 for Control-C and
  by the same signal otherwise, and every file holds whole, consecutive lines.
- Each blocking wait (a line or a byte from a silent pipe, a long sleep, a key, the task
  scheduler waiting for its clock) and plain loops wake up and end the run.
- With breaks off, Control-C is counted and the run goes on.
- In a tmux pane (skipped without tmux), a program waiting for a key with the terminal in
  key mode leaves it with echo and line editing back after SIGTERM and SIGHUP.
"""
import concurrent.futures
import os
import random
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "signals")
HANG = 15.0   # seconds after the signal that count as a hang

def start(tx, program, *args, **kw):
    env = dict(os.environ, TSLENCODING="cp866")
    return subprocess.Popen([tx, os.path.join(PROGRAMS, program)] + list(args), env=env, **kw)


def line(p):
    """The next line the run prints, or b"" when none comes within HANG seconds."""
    ready, _, _ = select.select([p.stdout], [], [], HANG)
    return p.stdout.readline() if ready else b""


def expected_status(sig):
    return 1 if sig == signal.SIGINT else -sig


def ended(p, sig, what):
    """Waits for the run after its signal; returns a complaint or None."""
    try:
        p.wait(HANG)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return "%s: still running %.0f s after %s" % (what, HANG, signal.Signals(sig).name)
    if p.returncode != expected_status(sig):
        return "%s: status %d after %s, expected %d" % (what, p.returncode,
                                                        signal.Signals(sig).name,
                                                        expected_status(sig))
    return None


def torn_lines(data):
    """None when data is whole consecutive lines from 1, else what is wrong."""
    n = data.count(b"\n")
    if n == 0:
        return "no line written"
    want = b"".join(b"line %d: the quick brown fox jumps over the lazy dog %d\n" % (i, i)
                    for i in range(1, n + 1))
    if data == want:
        return None
    at = next((i for i in range(min(len(data), len(want))) if data[i] != want[i]),
              min(len(data), len(want)))
    return "torn at byte %d of %d: %r" % (at, len(data), data[max(0, at - 40):at + 40])


def interrupted_writer(tx, work, k, sig, delay):
    path = os.path.join(work, "out%d.txt" % k)
    p = start(tx, "writer.tx", path, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    line(p)   # running
    time.sleep(delay)
    p.send_signal(sig)
    what = "run %d (%s after %.2f s)" % (k, signal.Signals(sig).name, delay)
    bad = ended(p, sig, what)
    p.stdout.close()
    if bad:
        return bad
    with open(path, "rb") as f:
        torn = torn_lines(f.read())
    return "%s: %s" % (what, torn) if torn else None


def interrupted_wait(tx, case, sig):
    p = start(tx, "waits.tx", case, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    first = line(p)   # the program is about to wait
    if first != b"ready\n":
        p.kill()
        return "%s: printed %r instead of ready" % (case, first)
    time.sleep(0.2)
    p.send_signal(sig)
    bad = ended(p, sig, "%s wait" % case)
    rest = p.stdout.read()
    p.stdin.close()
    p.stdout.close()
    if bad:
        return bad
    if rest:
        return "%s wait: went on after %s: %r" % (case, signal.Signals(sig).name, rest)
    return None


def breaks_off(tx):
    p = start(tx, "nobreak.tx", stdout=subprocess.PIPE)
    problems = []
    if line(p) != b"ready\n":
        problems.append("nobreak: no ready line")
    p.send_signal(signal.SIGINT)
    counted = line(p)
    if counted != b"breaks 1\n":
        problems.append("nobreak: counted %r" % counted)
    p.send_signal(signal.SIGINT)   # breaks are on again
    bad = ended(p, signal.SIGINT, "nobreak")
    if bad:
        problems.append(bad)
    p.stdout.close()
    return problems


def child_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            kids = f.read().split()
    except OSError:
        return None
    return int(kids[0]) if kids else None


def terminal_modes(tx, sig, work):
    """Runs waits.tx key in a tmux pane, sends sig to tx; returns a complaint or None."""
    sock = "txsig%d-%d" % (os.getpid(), sig)
    shutil.copy(os.path.join(PROGRAMS, "waits.tx"), work)

    def tmux(*args):
        return subprocess.run(["tmux", "-L", sock] + list(args), capture_output=True,
                              text=True, check=False).stdout

    script = ("stty -a > before%d.txt; %s waits.tx key; echo status=$?; stty -a > after%d.txt;"
              " echo END-OF-RUN; sleep 600") % (sig, tx, sig)
    tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", work,
         "sh -c '%s'" % script)
    try:
        deadline = time.time() + HANG
        shell = None
        while time.time() < deadline:
            out = tmux("display-message", "-p", "-t", "t", "#{pane_pid}").strip()
            shell = int(out) if out.isdigit() else None
            screen = tmux("capture-pane", "-p", "-t", "t")
            if shell and "ready" in screen:
                break
            time.sleep(0.05)
        kid = child_of(shell) if shell else None
        if not kid:
            return "%s: the program never showed ready" % signal.Signals(sig).name
        time.sleep(0.2)   # into the key wait
        os.kill(kid, sig)
        while time.time() < deadline and "END-OF-RUN" not in tmux("capture-pane", "-p", "-t", "t"):
            time.sleep(0.05)
        screen = tmux("capture-pane", "-p", "-t", "t")
        if "END-OF-RUN" not in screen:
            return "%s: the run did not end:\n%s" % (signal.Signals(sig).name, screen)
        if "status=%d" % (128 + sig) not in screen:
            return "%s: wrong status:\n%s" % (signal.Signals(sig).name, screen)
        with open(os.path.join(work, "after%d.txt" % sig)) as f:
            after = f.read()
        with open(os.path.join(work, "before%d.txt" % sig)) as f:
            before = f.read()
        words = after.split()
        if "echo" not in words or "icanon" not in words or after != before:
            return "%s: terminal modes not restored:\n%s" % (signal.Signals(sig).name, after)
        return None
    finally:
        tmux("kill-server")


def main():
    tx = os.path.abspath(sys.argv[1])
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))   # SIGQUIT leaves no core files
    problems = []
    rng = random.Random(16)
    kinds = [signal.SIGINT] * 25 + [signal.SIGTERM] * 5 + [signal.SIGHUP] * 5 + [signal.SIGQUIT] * 5
    waits = [(c, s) for c in ("gets", "getc", "sleep", "key", "tasks", "loop")
             for s in (signal.SIGINT, signal.SIGTERM)]
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            jobs = [pool.submit(interrupted_writer, tx, work, k, sig, rng.uniform(0.02, 0.15))
                    for k, sig in enumerate(kinds)]
            jobs += [pool.submit(interrupted_wait, tx, c, s) for c, s in waits]
            jobs.append(pool.submit(breaks_off, tx))
            if shutil.which("tmux"):
                jobs += [pool.submit(terminal_modes, tx, s, work)
                         for s in (signal.SIGTERM, signal.SIGHUP)]
            else:
                print("tmux not found: terminal modes after a signal not checked")
            for j in jobs:
                r = j.result()
                if isinstance(r, list):
                    problems += r
                elif r:
                    problems.append(r)
    for p in problems:
        print("FAIL", p)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
