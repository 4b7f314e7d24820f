#!/usr/bin/env python3
"""Writes the editor syntax files from the interpreter's own table of reserved words and
built-in routines (src/lexer/keylist.cpp), so that editors know every word of both
vocabularies:
  editors/vscode/syntaxes/tarsel.tmLanguage.json   TextMate grammar (VS Code and others)
  editors/vim/syntax/tarsel.vim                    Vim syntax file
usage: editor_syntax.py [--check]   (--check: exit 1 when a file differs from what it writes)"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Reserved words by role, English; each Russian twin takes the role of its English word.
CONTROL = ["if", "then", "elsif", "else", "end", "for", "to", "by", "do", "while", "exit",
           "return"]
DECLARATION = ["procedure", "function", "type", "constant", "global", "include", "with",
               "without"]
OPERATOR = ["and", "or", "not", "xor"]
WITH_WORDS = ["with", "without", "с", "без"]
# The with/without options: English and Russian.
OPTIONS = ["type_check", "profile", "profile_time", "trace", "warning",
           "тип_про", "проф_оп", "проф_вр", "трассир", "предупр"]


def vocabulary():
    """{'words': [(english, russian)], 'types': [...], 'routines': [...]} from keylist.cpp."""
    text = open(os.path.join(ROOT, "src", "lexer", "keylist.cpp"), encoding="utf-8").read()
    entries = re.findall(r'\{"([^"]+)",\s*"([^"]+)",\s*tok::(\w+)', text)
    words = [(e, r) for e, r, t in entries if t not in ("FUNC", "PROC", "TYPE")]
    types = [(e, r) for e, r, t in entries if t == "TYPE"]
    routines = [(e, r) for e, r, t in entries if t in ("FUNC", "PROC")]
    return {"words": words, "types": types, "routines": routines}


def alternation(names):
    # Longest first, so that no name stops at a shorter one it starts with.
    return "|".join(re.escape(n) for n in sorted(set(names), key=lambda n: (-len(n), n)))


def word_pattern(names):
    # Not after ':' either: there the word is a name qualified by a namespace.
    return "(?<![\\w:])(" + alternation(names) + ")(?![\\w])"


def roles(v):
    twin = dict(v["words"])
    unknown = set(twin) - set(CONTROL + DECLARATION + OPERATOR)
    if unknown:
        raise SystemExit("reserved words without a role: " + ", ".join(sorted(unknown)))
    pick = lambda ws: ws + [twin[w] for w in ws]
    return pick(CONTROL), pick(DECLARATION), pick(OPERATOR)


def grammar(v):
    control, declaration, operator = roles(v)
    types = [n for pair in v["types"] for n in pair]
    routines = [n for pair in v["routines"] for n in pair]
    escape = "\\\\[ntr\\\\\"']"
    return {
        "$schema": "https://raw.githubusercontent.com/martinring/tmlanguage/master/tmlanguage.json",
        "name": "Tarsel",
        "scopeName": "source.tarsel",
        "fileTypes": ["tx", "txw", "txu", "txi"],
        "comment": "Written by tools/editor_syntax.py from src/lexer/keylist.cpp; do not edit.",
        "patterns": [{"include": "#" + k} for k in
                     ("shebang", "comment", "string", "character", "number", "option",
                      "namespace", "control", "declaration", "operator_word", "type",
                      "builtin", "operator")],
        "repository": {
            "shebang": {"name": "comment.line.shebang.tarsel", "match": "\\A#!.*$"},
            "comment": {"name": "comment.line.double-dash.tarsel", "match": "--.*$"},
            "string": {
                "name": "string.quoted.double.tarsel",
                "begin": "\"", "end": "\"|$",
                "patterns": [
                    {"name": "constant.character.escape.tarsel", "match": escape},
                    {"name": "invalid.illegal.escape.tarsel", "match": "\\\\."},
                ],
            },
            "character": {
                "name": "string.quoted.single.tarsel",
                "match": "'(?:" + escape + "|[^'\\\\])'",
            },
            "number": {
                "patterns": [
                    {"name": "constant.numeric.hex.tarsel", "match": "#[0-9A-F]+(?![\\w])"},
                    {"name": "constant.numeric.decimal.tarsel",
                     "match": "(?<![\\w])[0-9]+(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?(?![\\w])"},
                ],
            },
            "option": {
                "match": "(?<![\\w])(with|without|с|без)[ \\t]+(" + alternation(OPTIONS) +
                         ")(?![\\w])",
                "captures": {"1": {"name": "keyword.other.declaration.tarsel"},
                             "2": {"name": "constant.language.option.tarsel"}},
            },
            "namespace": {
                "match": "(?<![\\w])([^\\W\\d]\\w*)(:)(?=[^\\W\\d])",
                "captures": {"1": {"name": "entity.name.namespace.tarsel"},
                             "2": {"name": "punctuation.separator.namespace.tarsel"}},
            },
            "control": {"name": "keyword.control.tarsel", "match": word_pattern(control)},
            "declaration": {"name": "keyword.other.declaration.tarsel",
                            "match": word_pattern(declaration)},
            "operator_word": {"name": "keyword.operator.logical.tarsel",
                              "match": word_pattern(operator)},
            "type": {"name": "storage.type.tarsel", "match": word_pattern(types)},
            "builtin": {"name": "support.function.builtin.tarsel",
                        "match": word_pattern(routines)},
            "operator": {"name": "keyword.operator.tarsel",
                         "match": "\\+=|-=|\\*=|/=|&=|!=|<=|>=|\\.\\.|[-+*/&=<>?$]"},
        },
    }


def vim_syntax(v):
    control, declaration, operator = roles(v)
    types = [n for pair in v["types"] for n in pair]
    routines = [n for pair in v["routines"] for n in pair]

    def keywords(group, names, per_line=8):
        names = sorted(set(names))
        return "\n".join("syn keyword %s %s" % (group, " ".join(names[i:i + per_line]))
                         for i in range(0, len(names), per_line))

    return "\n".join([
        '" Vim syntax file for Tarsel (.tx, .txw, .txu, .txi): both vocabularies.',
        '" Written by tools/editor_syntax.py from src/lexer/keylist.cpp; do not edit.',
        '" Install: copy syntax/ and ftdetect/ into ~/.vim (or a package directory).',
        'if exists("b:current_syntax")',
        "  finish",
        "endif",
        "",
        '" Names are letters, digits and "_"; Cyrillic letters are letters too.',
        "setlocal iskeyword=@,48-57,_,128-255",
        "syn case match",
        "",
        keywords("tarselConditional", control),
        keywords("tarselStatement", [w for w in declaration if w not in WITH_WORDS]),
        keywords("tarselOperatorWord", operator),
        keywords("tarselType", types),
        keywords("tarselBuiltin", routines),
        '" with/without and the option word after it (an option word is one only there).',
        keywords("tarselWith contained", WITH_WORDS),
        keywords("tarselOption contained", OPTIONS),
        'syn match tarselOptionLine "\\<\\(%s\\)\\>\\(\\s\\+\\k\\+\\)\\=" '
        'contains=tarselWith,tarselOption' % "\\|".join(WITH_WORDS),
        "",
        'syn match tarselShebang "\\%^#!.*$"',
        'syn match tarselComment "--.*$" contains=@Spell',
        "syn match tarselEscape contained \"\\\\[ntr\\\\\\\"']\"",
        'syn region tarselString start=+"+ skip=+\\\\\\\\\\|\\\\"+ end=+"+ end=+$+ contains=tarselEscape',
        "syn match tarselCharacter \"'\\\\[ntr\\\\\\\"']'\\|'[^'\\\\]'\"",
        'syn match tarselNumber "\\<\\d\\+\\(\\.\\d\\+\\)\\=\\([eE][-+]\\=\\d\\+\\)\\=\\>"',
        'syn match tarselNumber "#[0-9A-F]\\+\\>"',
        '" A name qualified by a namespace is no reserved word or built-in, whatever its name.',
        'syn match tarselQualified "\\<\\k\\+:\\k\\+" contains=tarselNamespace',
        'syn match tarselNamespace contained "\\<\\k\\+\\ze:"',
        "",
        "hi def link tarselConditional Conditional",
        "hi def link tarselStatement Statement",
        "hi def link tarselWith Statement",
        "hi def link tarselOperatorWord Operator",
        "hi def link tarselType Type",
        "hi def link tarselBuiltin Function",
        "hi def link tarselOption Constant",
        "hi def link tarselShebang PreProc",
        "hi def link tarselComment Comment",
        "hi def link tarselEscape SpecialChar",
        "hi def link tarselString String",
        "hi def link tarselCharacter Character",
        "hi def link tarselNumber Number",
        "hi def link tarselNamespace Identifier",
        "",
        'let b:current_syntax = "tarsel"',
        "",
    ])


def outputs():
    v = vocabulary()
    return {
        os.path.join("editors", "vscode", "syntaxes", "tarsel.tmLanguage.json"):
            json.dumps(grammar(v), ensure_ascii=False, indent=2) + "\n",
        os.path.join("editors", "vim", "syntax", "tarsel.vim"): vim_syntax(v),
    }


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, text in outputs().items():
        path = os.path.join(ROOT, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w", encoding="utf-8").write(text)
            print("wrote", rel)
    for rel in stale:
        print("out of date (run tools/editor_syntax.py):", rel)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
