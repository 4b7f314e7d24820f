#!/usr/bin/env python3
"""Checks the editor syntax files against the language: they are up to date with the table of
reserved words and built-ins, and the TextMate grammar's own patterns (and the Vim syntax
file, when vim is installed) colour every character of the examples, the standard library
and a table of tricky lines as the scanner reads them.
usage: editor_syntax_test.py ROOT"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(ROOT, "tools"))
import editor_syntax  # noqa: E402

# Lines whose colouring is easy to get wrong; each is also checked as part of one file.
TRICKY = [
    'puts(1, "a -- b \\" \\n") -- "not a string"',
    "x = '\\'' & '\"' & '-'",
    "x = #FF + #0A9 + 1.5e3 + 2E-2 + 10 + s[1..3] + s[$]",
    "a_если = if_x + end1 + x_end -- names that contain reserved words",
    "если а то x = длина(б) иначе выйти стоп если",
    "with trace",
    "без тип_про",
    "trace(1)   profile(0)",
    "ns:length(s) & ns:if_x & фигура:площадь",
    'include "lib/a.txi" as lib',
    "учесть б.txi как бэ",
    "x = not a and b or c xor d",
    'puts(1, "unterminated',
    "? {1, {2, 3}, \"four\"}",
]


def categories(v):
    control, declaration, operator = editor_syntax.roles(v)
    cat = {}
    for names, c in ((control, "K"), (declaration, "D"), (operator, "L"),
                     ([n for p in v["types"] for n in p], "T"),
                     ([n for p in v["routines"] for n in p], "B")):
        for n in names:
            cat[n] = c
    return cat


def reference(line, first, cat):
    """The category of every character as the scanner reads the line."""
    out = ["."] * len(line)
    i, after_with = 0, False
    if first and line.startswith("#!"):
        return ["C"] * len(line)
    while i < len(line):
        c = line[i]
        if line.startswith("--", i):
            out[i:] = ["C"] * (len(line) - i)
            break
        if c == '"':
            j = i + 1
            while j < len(line) and line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            j = min(j + 1, len(line))
            out[i:j] = ["S"] * (j - i)
            i = j
            continue
        m = re.compile(r"'(?:\\[ntr\\\"']|[^'\\])'").match(line, i)
        if m:
            out[i:m.end()] = ["S"] * (m.end() - i)
            i = m.end()
            continue
        m = re.compile(r"#[0-9A-F]+(?!\w)").match(line, i)
        if m:
            out[i:m.end()] = ["N"] * (m.end() - i)
            i = m.end()
            continue
        if c.isdigit() and (i == 0 or not re.match(r"\w", line[i - 1])):
            m = re.compile(r"[0-9]+(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?").match(line, i)
            out[i:m.end()] = ["N"] * (m.end() - i)
            i = m.end()
            continue
        m = re.compile(r"[^\W\d]\w*").match(line, i)
        if m and (i == 0 or not re.match(r"\w", line[i - 1])):
            word, j = m.group(), m.end()
            qualified = i > 0 and line[i - 1] == ":"
            if j < len(line) - 1 and line[j] == ":" and re.match(r"[^\W\d]", line[j + 1]):
                k = "M"
            elif after_with and word in editor_syntax.OPTIONS:
                k = "O"
            elif qualified:
                k = "."
            else:
                k = cat.get(word, ".")
            after_with = word in editor_syntax.WITH_WORDS
            out[i:j] = [k] * (j - i)
            i = j
            continue
        if not c.isspace():
            after_with = False
        i += 1
    return out


SCOPES = [("keyword.control", "K"), ("keyword.other.declaration", "D"),
          ("keyword.operator.logical", "L"), ("storage.type", "T"), ("support.function", "B"),
          ("constant.language.option", "O"), ("comment", "C"), ("string", "S"),
          ("constant.character.escape", "S"), ("invalid.illegal.escape", "S"),
          ("constant.numeric", "N"), ("entity.name.namespace", "M")]


def letter(scope):
    for prefix, c in SCOPES:
        if scope and scope.startswith(prefix):
            return c
    return "."


class Grammar:
    """The few TextMate rules the grammar uses: match with captures, begin/end with inner
    patterns, includes of the repository; the leftmost match wins, the first on a tie."""

    def __init__(self, g):
        self.repo = g["repository"]
        self.top = self.rules(g["patterns"])

    def rules(self, patterns):
        out = []
        for p in patterns:
            if "include" in p:
                out += self.rules([self.repo[p["include"][1:]]])
            elif "patterns" in p and "begin" not in p:
                out += self.rules(p["patterns"])
            else:
                q = dict(p)
                for k in ("match", "begin", "end"):
                    if k in q:
                        q[k + "_re"] = re.compile(q[k])
                q["inner"] = self.rules(p.get("patterns", []))
                out.append(q)
        return out

    def line(self, text, first):
        cats = ["."] * len(text)
        pos = 0
        rules = [r for r in self.top if first or "\\A" not in r.get("match", "")]
        while pos < len(text):
            best, rule = None, None
            for r in rules:
                m = (r.get("match_re") or r["begin_re"]).search(text, pos)
                if m and (best is None or m.start() < best.start()):
                    best, rule = m, r
            if best is None:
                break
            if "match_re" in rule:
                a, b = best.span()
                cats[a:b] = [letter(rule.get("name"))] * (b - a)
                for n, cap in rule.get("captures", {}).items():
                    ca, cb = best.span(int(n))
                    cats[ca:cb] = [letter(cap["name"])] * (cb - ca)
                pos = max(b, pos + 1)
                continue
            # A region: inner patterns until the end pattern.
            a, p = best.start(), best.end()
            while True:
                e = rule["end_re"].search(text, p)
                inner = [m for m in (r["match_re"].search(text, p) for r in rule["inner"]) if m]
                m = min(inner, key=lambda m: m.start(), default=None)
                if m and (e is None or m.start() < e.start()):
                    p = max(m.end(), p + 1)
                    continue
                b = e.end() if e else len(text)
                break
            cats[a:b] = [letter(rule["name"])] * (b - a)
            pos = max(b, pos + 1)
        return cats


VIM_SCRIPT = r"""
let s:letters = {'tarselConditional': 'K', 'tarselStatement': 'D', 'tarselWith': 'D',
      \ 'tarselOperatorWord': 'L', 'tarselType': 'T', 'tarselBuiltin': 'B', 'tarselOption': 'O',
      \ 'tarselShebang': 'C', 'tarselComment': 'C', 'tarselEscape': 'S', 'tarselString': 'S',
      \ 'tarselCharacter': 'S', 'tarselNumber': 'N', 'tarselNamespace': 'M'}
let &rtp = g:tx_editors . '/vim,' . &rtp
filetype on
syntax on
let s:out = []
for s:file in g:tx_files
  execute 'edit ++enc=utf-8 ' . fnameescape(s:file)
  call add(s:out, '== ' . s:file . ' ' . &filetype)
  for s:n in range(1, line('$'))
    let s:acc = ''
    let s:col = 1
    for s:c in split(getline(s:n), '\zs')
      let s:acc .= get(s:letters, synIDattr(synID(s:n, s:col, 1), 'name'), '.')
      let s:col += len(s:c)
    endfor
    call add(s:out, s:acc)
  endfor
endfor
call writefile(s:out, g:tx_out)
qa!
"""


def vim_colours(files, work):
    script, out = os.path.join(work, "check.vim"), os.path.join(work, "vim.out")
    open(script, "w").write(VIM_SCRIPT)
    cmd = ["vim", "-u", "NONE", "-i", "NONE", "-N", "-es",
           "-c", "let g:tx_editors = %s" % json.dumps(os.path.join(ROOT, "editors")),
           "-c", "let g:tx_files = %s" % json.dumps(files),
           "-c", "let g:tx_out = %s" % json.dumps(out), "-S", script]
    subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    result, current = {}, None
    for line in open(out, encoding="utf-8").read().split("\n"):
        if line.startswith("== "):
            name, ft = line[3:].rsplit(" ", 1)
            current = result.setdefault(name, {"filetype": ft, "lines": []})
        elif current is not None:
            current["lines"].append(line)
    return result


def main():
    fails = []
    if subprocess.run([sys.executable, os.path.join(ROOT, "tools", "editor_syntax.py"),
                       "--check"]).returncode != 0:
        fails.append("editor files are out of date")
    v = editor_syntax.vocabulary()
    if len(v["words"]) != 24 or len(v["types"]) + len(v["routines"]) != 75:
        fails.append("keylist.cpp read wrongly: %d words, %d routines"
                     % (len(v["words"]), len(v["types"]) + len(v["routines"])))
    cat = categories(v)
    grammar = Grammar(json.load(open(os.path.join(
        ROOT, "editors", "vscode", "syntaxes", "tarsel.tmLanguage.json"), encoding="utf-8")))
    work = tempfile.mkdtemp(prefix="tx-editors-")
    # Every word alone, and the tricky lines, as one more file.
    words = os.path.join(work, "words.tx")
    open(words, "w", encoding="utf-8").write("\n".join(sorted(cat)) + "\n" +
                                             "\n".join(TRICKY) + "\n")
    files = sorted(f for d in ("examples", "include")
                   for f in glob.glob(os.path.join(ROOT, d, "**", "*"), recursive=True)
                   if f.endswith((".tx", ".txi")))
    files.append(words)
    texts = {f: open(f, encoding="utf-8").read().split("\n") for f in files}
    vim = vim_colours(files, work) if shutil_which("vim") else {}
    checked = 0
    for f, lines in texts.items():
        short = os.path.relpath(f, ROOT) if f != words else "words and tricky lines"
        if vim and vim.get(f, {}).get("filetype") != "tarsel":
            fails.append("vim does not take %s for tarsel" % short)
        for n, line in enumerate(lines):
            want = "".join(reference(line, n == 0, cat))
            got = "".join(grammar.line(line, n == 0))
            checked += 1
            if got != want:
                fails.append("grammar, %s:%d\n  %s\n  %s  expected\n  %s  got"
                             % (short, n + 1, line, want, got))
            if vim and f in vim and n < len(vim[f]["lines"]):
                got = vim[f]["lines"][n]
                if got != want:
                    fails.append("vim, %s:%d\n  %s\n  %s  expected\n  %s  got"
                                 % (short, n + 1, line, want, got))
    for f in fails:
        print("FAIL " + f)
    print("%d lines checked%s, %d failures" % (checked, " (grammar and vim)" if vim else "",
                                               len(fails)))
    return 1 if fails else 0


def shutil_which(name):
    import shutil
    return shutil.which(name)


if __name__ == "__main__":
    sys.exit(main())
