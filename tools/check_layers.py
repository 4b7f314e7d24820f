#!/usr/bin/env python3
"""Checks that every #include under src/ looks down the layers.

Each folder of src/ may include its own headers and those of the folders listed for it
below. Tests are outside src/ and may include anything. A new folder must be added to the
table before its files can include or be included.

Usage: check_layers.py [ROOT]   (ROOT holds src/; default: the checkout this script is in)
Prints one line per include against the layers and exits 1 when there is any.
"""
import pathlib
import re
import sys

# Which other folders each folder may include.
MAY_INCLUDE = {
    "support": set(),
    "core": {"support"},
    "platform": {"support", "core"},
    "runtime": {"support", "core", "platform"},
    "lexer": {"support", "core"},
    "compiler": {"support", "core", "lexer"},
    "driver": {"support", "core", "platform", "runtime", "lexer", "compiler"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}


def violations(root):
    """(file, line number, text) for every include that breaks the table."""
    src = pathlib.Path(root) / "src"
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0]
        where = f"src/{rel.as_posix()}"
        if len(rel.parts) < 2 or folder not in MAY_INCLUDE:
            found.append((where, 0, f"folder {folder!r} is not in the layer table"))
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            parts = target.split("/")
            if ".." in parts:
                found.append((where, number, f'"{target}": name includes from src/'))
            elif len(parts) == 1:
                continue   # a file beside this one
            elif parts[0] != folder and parts[0] not in MAY_INCLUDE.get(folder, set()):
                found.append((where, number, f'{folder} may not include "{target}"'))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = violations(root)
    for where, number, text in found:
        print(f"{where}:{number}: {text}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
