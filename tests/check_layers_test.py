#!/usr/bin/env python3
"""The include-direction check on tiny source trees: what it accepts and what it reports."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import check_layers  # noqa: E402


def tree(root, files):
    for name, text in files.items():
        path = pathlib.Path(root) / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckLayers(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as root:
            tree(root, files)
            return check_layers.violations(root)

    def test_downward_and_local_includes_pass(self):
        found = self.check({
            "support/cp.h": "#pragma once\n",
            "core/a.cpp": '#include "core/a.h"\n#include "support/cp.h"\n#include <vector>\n',
            "core/a.h": '#include "b.h"\n',
            "runtime/r.cpp": '#include "platform/p.h"\n#include "core/a.h"\n',
            "compiler/c.cpp": '#include "lexer/l.h"\n#include "core/a.h"\n',
            "driver/m.cpp": '#include "compiler/c.h"\n#include "runtime/r.h"\n',
        })
        self.assertEqual(found, [])

    def test_each_upward_or_sideways_include_is_reported_with_its_line(self):
        cases = [
            ("core/x.cpp", '#include "runtime/fatal.h"', 'core may not include "runtime/fatal.h"'),
            ("lexer/x.cpp", '#include "compiler/emitter.h"', 'lexer may not include'),
            ("runtime/x.cpp", '#include "lexer/tokens.h"', 'runtime may not include'),
            ("platform/x.cpp", '#include "driver/state.h"', 'platform may not include'),
            ("support/x.h", '#  include "core/object.h"', 'support may not include'),
            ("core/x.inc", '#include "../runtime/fatal.h"', 'name includes from src/'),
        ]
        for name, line, message in cases:
            with self.subTest(name=name, line=line):
                found = self.check({name: "// first line\n" + line + "\n"})
                self.assertEqual(len(found), 1, found)
                where, number, text = found[0]
                self.assertEqual((where, number), ("src/" + name, 2))
                self.assertIn(message, text)

    def test_a_folder_missing_from_the_table_is_reported(self):
        found = self.check({"graphics/g.cpp": '#include "core/a.h"\n'})
        self.assertEqual(len(found), 1)
        self.assertIn("'graphics' is not in the layer table", found[0][2])


if __name__ == "__main__":
    unittest.main()
