#!/usr/bin/env python3
"""Drives tx in a real terminal (a detached tmux pane) and checks what the pane shows.

usage: run_terminal.py TX [CASE ...]

Each case starts its own tmux server (a private socket), runs a program from
tests/terminal/ in a pane of a given size, types keys with send-keys and reads the screen
with capture-pane (-e for colours). Waits poll the pane instead of sleeping a fixed time.
Without tmux every case is skipped with a message.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "terminal")
TIMEOUT = 20.0
# Code page 866 text shows as UTF-8 on a UTF-8 terminal: the cases expect one, whatever the
# locale of the machine running them.
ENV = dict(os.environ, LC_ALL="C.UTF-8", TSLENCODING="utf-8")


class Pane:
    count = 0

    def __init__(self, tx, cols, rows, program, work):
        Pane.count += 1
        self.sock = "txterm%d-%d" % (os.getpid(), Pane.count)
        self.work = work
        shutil.copy(os.path.join(PROGRAMS, program), work)
        # The shell records the terminal modes before and after the run and says when the run
        # is over, so a case can compare them; it ignores Control-C, which is for tx.
        script = ("trap \"\" INT; stty -a > before.txt; TERM=tmux-256color %s %s; echo \"status=$?\";"
                  " stty -a > after.txt; echo END-OF-RUN; sleep 600") % (tx, program)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", str(cols),
                  "-y", str(rows), "-c", work, "sh -c '%s'" % script.replace("'", "'\\''"))
        self.tmux("set-option", "-t", "t", "status", "off")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-L", self.sock] + list(args), capture_output=True,
                              text=True, check=False, env=ENV).stdout

    def close(self):
        self.tmux("kill-server")

    def keys(self, *keys):
        for k in keys:
            self.tmux("send-keys", "-t", "t", k)

    def literal(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def screen(self, colours=False):
        args = ["capture-pane", "-t", "t", "-p"] + (["-e"] if colours else [])
        return self.tmux(*args)

    def rows(self):
        return self.screen().split("\n")

    def wait(self, what, colours=False):
        """Waits until the pane shows the text (or the regular expression) `what`."""
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            s = self.screen(colours)
            if (what.search(s) if isinstance(what, re.Pattern) else what in s):
                return s
            time.sleep(0.05)
        raise AssertionError("the pane never showed %r; it shows:\n%s" % (what, self.screen()))

    def wait_gone(self, what):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if what not in self.screen():
                return
            time.sleep(0.05)
        raise AssertionError("the pane kept showing %r:\n%s" % (what, self.screen()))

    def finished(self):
        self.wait("END-OF-RUN")
        status = re.search(r"status=(\d+)", self.screen()).group(1)
        before = open(os.path.join(self.work, "before.txt")).read()
        after = open(os.path.join(self.work, "after.txt")).read()
        return int(status), before == after

    def check_clean_end(self):
        """The run ended with status 0 and left the terminal modes as they were."""
        status, same_modes = self.finished()
        check(status == 0 and same_modes, "status %d, modes kept %s" % (status, same_modes), self)


def check(cond, message, pane=None):
    if not cond:
        raise AssertionError(message + ("" if pane is None else "\n" + pane.screen()))


def current_line_row(pane, n):
    """The row that shows line n as the current line ("    n==>")."""
    for i, row in enumerate(pane.rows()):
        if re.match(r"\s*%d==>" % n, row):
            return i
    return -1


# ---- cases ----

def trace_80x25(tx, work):
    p = Pane(tx, 80, 25, "traced.tx", work)
    try:
        p.wait("==>")
        rows = p.rows()
        check(rows[0].startswith(" traced.tx  F1=main  F2=trace  Enter  down-arrow  ?  q  Q  !"),
              "header", p)
        # 19 source rows, then the prompt row, then 4 rows of 4 slots.
        check(re.match(r"\s*8==>count = 65", rows[current_line_row(p, 8)]) is not None, "line 8", p)
        col = p.screen(colours=True).split("\n")[current_line_row(p, 8)]
        check("48;5;37m" in col, "the current line has the cyan background: %r" % col)
        # Colour classes of the painter on other lines: built-in routines magenta, reserved
        # words blue, strings green, comments red, brackets by depth (yellow, white).
        coloured = p.screen(colours=True).split("\n")
        line6 = coloured[current_line_row(p, 8) - 2]
        check(re.search(r"38;5;127m[^\x1b]*puts", line6) and re.search(r"38;5;34m\"written", line6)
              and re.search(r"38;5;227m\(", line6), "line 6: %r" % line6)
        line12 = coloured[current_line_row(p, 8) + 4]
        check(re.search(r"38;5;19mfor", line12) and re.search(r"38;5;124m-- five passes", line12),
              "line 12: %r" % line12)
        line13 = coloured[current_line_row(p, 8) + 5]
        check(re.search(r"38;5;227m\(\x1b\[38;5;231m\(", line13), "line 13: %r" % line13)
        p.keys("Enter")
        p.wait(re.compile(r"\n\s*9==>"))
        slots = p.rows()[21]
        check(slots.startswith("count=65A"), "an atom and its character in slot 1: %r" % slots, p)
        p.keys("Enter", "Enter")
        p.wait("ratio=2.5")
        p.wait(re.compile(r"\n\s*11==>"))
        p.keys("Enter")
        p.wait("...")
        long_row = [r for r in p.rows() if r.startswith("items={")][0]
        check(long_row.endswith("...") and len(long_row) <= 80, "long value cut: %r" % long_row)
        # Into the loop, then down-arrow on its end line skips the remaining passes.
        p.wait(re.compile(r"\n\s*12==>"))
        p.keys("Enter")
        p.wait(re.compile(r"\n\s*13==>"))
        p.keys("Enter")
        p.wait(re.compile(r"\n\s*14==>"))
        p.keys("Down")
        p.wait(re.compile(r"\n\s*15==>"))
        check("count=80P" in p.screen(), "one key ran the remaining passes", p)
        # ? on a defined and on an undefined name.
        p.keys("?")
        p.wait("variable name?")
        p.literal("nosuch")
        p.keys("Enter")
        p.wait("variable name? nosuch  - not defined at this point")
        p.keys("?")
        p.literal("items")
        p.keys("Enter")
        p.wait("* Press Enter to continue, or q to quit")
        check(p.rows()[0].startswith("items={"), "the full display starts at the top", p)
        p.keys("Enter")
        p.wait("* Press Enter to resume trace")
        check("200}" in p.screen(), "the whole value was shown", p)
        p.keys("Enter")
        p.wait("F1=main")
        # F1 shows the program's own screen until another key.
        p.keys("F1")
        p.wait("written by the program")
        check("F1=main" not in p.screen(), "the program's screen replaced the display", p)
        p.keys("x")
        p.wait("F1=main")
        # q: tracing resumes at the next trace(1); Q: never again.
        p.keys("q")
        p.wait(re.compile(r"\n\s*17==>"))
        p.keys("Q")
        status, same_modes = p.finished()
        check(status == 0, "exit status %d" % status, p)
        check(same_modes, "stty -a differs after the run")
        rows = p.rows()
        check(rows[0] == "written by the program" and rows[1] == "after q" and
              rows[2] == "after Q", "the program's screen after the run", p)
        check("F1=main" not in p.screen(), "the trace display is gone", p)
    finally:
        p.close()


def trace_100x40(tx, work):
    p = Pane(tx, 100, 40, "traced.tx", work)
    try:
        p.wait("==>")
        # 40 rows: 6 rows of 5 slots, 32 source rows, the prompt on row 34.
        p.keys("Enter")
        p.wait("count=65A")
        rows = p.rows()
        check(rows[34].startswith("count=65A"), "first slot row is 35: %r" % rows[34], p)
        p.keys("Enter", "Enter", "Enter")
        p.wait("items=")
        p.keys("?")
        p.wait("variable name?")
        check(p.rows()[33].startswith("variable name?"), "prompt row 34", p)
        p.keys("Enter")
        p.wait_gone("variable name?")
        p.keys("!")
        status, same_modes = p.finished()
        check(status == 1, "! ends the run with status 1, not %d" % status, p)
        check(same_modes, "stty -a differs after the run")
        check(os.path.exists(os.path.join(work, "tx.err")) and
              "program aborted" in open(os.path.join(work, "tx.err")).read(),
              "tx.err names the abort")
    finally:
        p.close()


def colours(tx, work):
    p = Pane(tx, 80, 25, "colours.tx", work)
    try:
        p.wait("done")
        plain = p.rows()
        coloured = p.screen(colours=True).split("\n")
        check(plain[1] == "    yellow on blue", "position(2, 5): %r" % plain[1], p)
        check("38;5;227" in coloured[1] and "48;5;19" in coloured[1],
              "yellow (14) on blue (1): %r" % coloured[1])
        check("38;5;124" in coloured[2] and "red" in coloured[2], "red (4): %r" % coloured[2])
        check("38;5;130" in coloured[3] and "brown" in coloured[3], "brown (6): %r" % coloured[3])
        check(plain[5][10] == "X" and "48;5;124" in coloured[5] and "38;5;227" in coloured[5],
              "the poked cell at row 6, column 11: %r" % coloured[5])
        check(plain[7].endswith("abcdef") and len(plain[7]) == 80, "wrap off cuts: %r" % plain[7])
        check(plain[8] == "next", "the text after the newline: %r" % plain[8], p)
        check(plain[10:13] == ["row 12", "row 13", ""], "scrolled window: %r" % plain[10:13], p)
        check(plain[13] == "row 14", "rows below the window stay: %r" % plain[13], p)
        check(plain[14] == "\u2554\u2550\u2557 \u0416\u0436", "box drawing and Cyrillic: %r" % plain[14])
        cursor = lambda: p.tmux("display", "-p", "-t", "t", "#{cursor_flag}").strip()
        deadline = time.time() + TIMEOUT
        while cursor() != "0" and time.time() < deadline:
            time.sleep(0.05)
        check(cursor() == "0", "cursor shape #2000 hides the cursor", p)
        p.keys("Enter")
        p.check_clean_end()
        check(cursor() == "1", "the cursor is visible again after the run", p)
    finally:
        p.close()


def warnings_in_a_pipeline(tx, work):
    """With the keys at a terminal and the warnings going to a pipe, the 20-line pause is
    skipped."""
    shutil.copy(os.path.join(PROGRAMS, "warnings.tx"), work)
    sock = "txwarn%d" % os.getpid()
    script = "%s warnings.tx 2>&1 | tail -2; echo END-OF-RUN; sleep 600" % tx
    subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", "new-session", "-d", "-s", "t",
                    "-x", "80", "-y", "25", "-c", work, script], check=False)
    try:
        deadline = time.time() + TIMEOUT
        shown = ""
        while time.time() < deadline and "END-OF-RUN" not in shown:
            shown = subprocess.run(["tmux", "-L", sock, "capture-pane", "-t", "t", "-p"],
                                   capture_output=True, text=True).stdout
            time.sleep(0.05)
        check("END-OF-RUN" in shown, "the run waited for a key:\n" + shown)
        check("w25 in p()" in shown and "Press Enter" not in shown, "the warnings:\n" + shown)
    finally:
        subprocess.run(["tmux", "-L", sock, "kill-server"], capture_output=True)


def resize_while_tracing(tx, work):
    """A window made smaller and larger again shows the whole display, nothing cut or moved."""
    p = Pane(tx, 80, 25, "traced.tx", work)
    try:
        p.wait("==>")
        p.keys("Enter")
        p.wait("count=65A")
        whole = p.screen()
        p.tmux("resize-window", "-t", "t", "-x", "60", "-y", "15")
        p.wait_gone("19:  count = 0")
        p.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
        p.wait("count=65A")
        check(p.screen() == whole, "after the resize:\n%s\nbefore:\n%s" % (p.screen(), whole))
        p.keys("Q")
        p.check_clean_end()
    finally:
        p.close()


def terminated_while_tracing(tx, work):
    """SIGTERM while the display shows: the program's screen and the terminal modes are back."""
    p = Pane(tx, 80, 25, "traced.tx", work)
    try:
        p.wait("==>")
        pid = int(p.tmux("display", "-p", "-t", "t", "#{pane_pid}"))
        # The pane runs sh, which runs tx as its only child.
        children = open("/proc/%d/task/%d/children" % (pid, pid)).read().split()
        check(len(children) == 1, "one child of the pane's shell: %r" % children)
        os.kill(int(children[0]), 15)
        status, same_modes = p.finished()
        check(status == 143, "ended by the signal: status %d" % status, p)
        check(same_modes, "stty -a differs after SIGTERM")
        check(p.rows()[0] == "written by the program" and "F1=main" not in p.screen(),
              "the program's screen is back", p)
    finally:
        p.close()


def suspended_and_resumed(tx, work):
    """Control-Z gives the shell a normal terminal; fg puts the display and raw keys back."""
    shutil.copy(os.path.join(PROGRAMS, "traced.tx"), work)
    sock = "txstop%d" % os.getpid()

    def tmux(*args):
        return subprocess.run(["tmux", "-L", sock] + list(args), capture_output=True,
                              text=True).stdout

    def shown():
        return tmux("capture-pane", "-t", "t", "-p")

    def wait(text):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if text in shown():
                return
            time.sleep(0.05)
        raise AssertionError("the pane never showed %r:\n%s" % (text, shown()))

    # The typed commands print their markers with quotes inside, so the echo of what was typed
    # is not taken for the output.
    tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", work,
         "env PS1='ready> ' TERM=tmux-256color bash --norc --noprofile -i")
    try:
        wait("ready>")
        tmux("send-keys", "-t", "t", "stty -a > before.txt; %s traced.tx" % tx, "Enter")
        wait("==>")
        tmux("send-keys", "-t", "t", "C-z")
        wait("Stopped")
        check("F1=main" not in shown(), "the display left the screen:\n" + shown())
        tmux("send-keys", "-t", "t", "stty -a > during.txt; echo STOPPED\"\"-OK", "Enter")
        wait("STOPPED-OK")
        tmux("send-keys", "-t", "t", "fg", "Enter")
        wait("F1=main")
        tmux("send-keys", "-t", "t", "Enter")
        deadline = time.time() + TIMEOUT
        while time.time() < deadline and "count=65A" not in shown():
            time.sleep(0.05)
        check("count=65A" in shown(), "keys work after fg:\n" + shown())
        tmux("send-keys", "-t", "t", "Q")
        wait("after Q")
        tmux("send-keys", "-t", "t", "stty -a > after.txt; echo RUN\"\"-OVER", "Enter")
        wait("RUN-OVER")
        before = open(os.path.join(work, "before.txt")).read()
        check(open(os.path.join(work, "during.txt")).read() == before, "modes while stopped")
        check(open(os.path.join(work, "after.txt")).read() == before, "modes after the run")
    finally:
        tmux("kill-server")


def terminal_mouse(tx, work):
    """Mouse reports of the terminal reach get_mouse in text-screen pixels (8 a column and a
    row), the newest replacing an unread one; the terminal leaves mouse mode at the end."""
    p = Pane(tx, 80, 25, "mouse.tx", work)
    try:
        p.wait("ready")
        deadline = time.time() + TIMEOUT
        while p.tmux("display", "-p", "-t", "t", "#{mouse_any_flag}").strip() != "1":
            check(time.time() < deadline, "the terminal was never asked for mouse reports", p)
            time.sleep(0.05)
        p.literal("\033[<35;11;6M")
        p.literal("\033[<32;21;4M")
        p.keys("q")
        p.check_clean_end()
        rows = p.rows()
        check(rows[1:4] == ["-1", "{1,160,24}", "-1"], "what get_mouse saw: %r" % rows[:5], p)
        check(p.tmux("display", "-p", "-t", "t", "#{mouse_any_flag}").strip() == "0",
              "mouse reports still on after the run", p)
    finally:
        p.close()


def russian_names(tx, work):
    """Russian reserved words and built-in routines take the colours of reserved words (blue)
    and built-in routines (magenta); code page 866 shows as UTF-8."""
    p = Pane(tx, 80, 25, "russian.tx", work)
    try:
        p.wait("==>")
        coloured = p.screen(colours=True).split("\n")
        current = coloured[current_line_row(p, 6)]
        check(re.search(r"38;5;19m\u0435\u0441\u043b\u0438", current), "if: %r" % current)
        below = coloured[current_line_row(p, 6) + 1]
        check(re.search(r"38;5;127m\u0432\u044b\u0432\u0435\u0441\u0442\u0438", below),
              "puts: %r" % below)
        p.keys("Q")
        p.check_clean_end()
    finally:
        p.close()


def other_programs(tx, work):
    p = Pane(tx, 80, 25, "system.tx", work)
    try:
        p.wait("after")
        check(p.rows()[:3] == ["before", "from the shell", "after"], "mode 2", p)
        p.keys("Enter")
        p.check_clean_end()
        check(p.rows()[0] == "on a clear screen" and "cleared away" not in p.screen(),
              "mode 0 clears the screen", p)
    finally:
        p.close()


def interrupted_while_tracing(tx, work):
    """Control-C at the display's key wait ends the run with status 1 and the screen back."""
    p = Pane(tx, 80, 25, "traced.tx", work)
    try:
        p.wait("==>")
        p.keys("C-c")
        status, same_modes = p.finished()
        check(status == 1, "Control-C ends with status 1, not %d" % status, p)
        check(same_modes, "stty -a differs after Control-C")
        check(p.rows()[0] == "written by the program", "the program's screen is back", p)
    finally:
        p.close()


def trace_in_graphics(tx, work):
    """In a graphics mode the trace display shows on the terminal and the program's text on
    its graphics page: the screenshot is the page of the same program run without tracing."""
    import png_pixels
    plain = os.path.join(work, "plain.tx")
    with open(os.path.join(PROGRAMS, "traced_graphics.tx")) as f, open(plain, "w") as g:
        g.write("".join(l for l in f if "trace" not in l))
    want = os.path.join(work, "want.png")
    subprocess.run([tx, plain], env=dict(os.environ, TSLWINDOW="0", TSLSCREENSHOT=want),
                   capture_output=True, check=True, timeout=60)
    ENV["TSLSCREENSHOT"] = os.path.join(work, "got.png")
    ENV["TSLWINDOW"] = "0"
    try:
        p = Pane(tx, 80, 25, "traced_graphics.tx", work)
    finally:
        del ENV["TSLSCREENSHOT"], ENV["TSLWINDOW"]
    try:
        p.wait(re.compile(r"\n\s*5==>"))
        p.keys("Enter")
        p.wait(re.compile(r"\n\s*6==>"))
        p.keys("Enter")
        p.wait(re.compile(r"\n\s*7==>"))
        check(p.screen().count("drawn text") == 1, "the program's text reached the terminal", p)
        p.keys("Enter")
        p.check_clean_end()
        check(png_pixels.png_digest(os.path.join(work, "got.png")) == png_pixels.png_digest(want),
              "the graphics page differs from the run without tracing")
    finally:
        p.close()


CASES = [trace_80x25, trace_100x40, colours, warnings_in_a_pipeline, resize_while_tracing,
         terminated_while_tracing, interrupted_while_tracing, suspended_and_resumed,
         terminal_mouse, russian_names, trace_in_graphics, other_programs]


def main():
    tx = os.path.abspath(sys.argv[1])
    only = sys.argv[2:]
    if shutil.which("tmux") is None:
        print("tmux is not installed: the terminal cases are skipped")
        return 0
    bad = 0
    for case in CASES:
        if only and case.__name__ not in only:
            continue
        work = tempfile.mkdtemp(prefix="tx-terminal-")
        try:
            case(tx, work)
            print("ok   %s" % case.__name__)
        except AssertionError as e:
            bad += 1
            print("FAIL %s\n  %s" % (case.__name__, str(e).replace("\n", "\n  ")))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
