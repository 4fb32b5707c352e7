#!/usr/bin/env python3
"""The include check against the design notes' own layer order: an include of a higher or a
peer folder is reported with its file and line, includes downwards pass.

Usage: check_layers_test.py DESIGN_MD
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

DESIGN = None

# (file under src/, its text, the report expected: None when the file passes)
CASES = [
    ("core/menu.cpp", '#include "core/menu.h"\n#include "engine/component.h"\n',
     'src/core/menu.cpp:2: core includes "engine/component.h", but engine is above core'),
    ("util/words.cpp", '#include <string>\n\n#include "ui/window.h"\n',
     "src/util/words.cpp:3: util includes"),
    ("data/paths.h", '#pragma once\n  #  include "app/wiring.h"\n',
     "src/data/paths.h:2: data includes"),
    ("platform/xbase/value.cpp", '#include "platform/xbase/lib/args.h"\n',
     "but platform/xbase/lib is above platform/xbase"),
    ("platform/term/screen.cpp", '#include "platform/dbf/table.h"\n',
     "platform/term and platform/dbf are peers"),
    ("scripts/run.cpp", '#include "registers/register.h"\n', "scripts and registers are peers"),
    ("print/page.cpp", '#include "engine/component.h"\n', "engine is above print"),
    ("admin/tool.cpp", '#include "app/wiring.h"\n', "app is above admin"),
    ("reports/list.cpp", '#include "core/x.h"\n',
     "src/reports/list.cpp:1: its folder is not in the layer order"),
    ("core/x.cpp", '#include "reports/list.h"\n',
     'src/core/x.cpp:1: includes "reports/list.h", whose folder is not in the layer order'),
    # Downwards, within the folder, and lines that are not include lines all pass.
    ("workspace/window.cpp", '#include "core/wiring.h"\n#include "engine/component.h"\n', None),
    ("app/wiring.cpp", '#include "workspace/op_sal.h"\n#include "registers/register.h"\n', None),
    ("workspace/window.cpp", '#include "print/page.h"\n', None),
    ("platform/xbase/lib/args.cpp", '#include "platform/xbase/value.h"\n', None),
    ("ui/window.cpp", '#include "platform/term/screen.h"\n#include "util/text.h"\n', None),
    ("core/x.cpp", '// #include "engine/component.h" once did this\n#include "local.h"\n', None),
]


class LayerCheck(unittest.TestCase):
    def setUp(self):
        with open(DESIGN, encoding="utf-8") as f:
            self.ranks = check_layers.read_order(f.read())

    def run_case(self, path, text):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "src")
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            return check_layers.check(src, self.ranks)

    def test_cases(self):
        for path, text, expected in CASES:
            with self.subTest(path=path, text=text):
                problems = self.run_case(path, text)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])

    def test_every_offending_line_is_reported(self):
        problems = self.run_case(
            "ui/menu.cpp",
            '#include "ui/menu.h"\n#include "core/startup.h"\n#include "data/access.h"\n'
            '#include "workspace/op_sal.h"\n')
        self.assertEqual([p.split(": ")[0] for p in problems],
                         ["src/ui/menu.cpp:2", "src/ui/menu.cpp:4"])

    def test_an_order_without_its_block_or_with_a_folder_twice_is_refused(self):
        for text in ["# Notes\n\nno block here\n", "```layers\ncore\nui core\n```\n"]:
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    check_layers.read_order(text)


if __name__ == "__main__":
    DESIGN = sys.argv.pop(1)
    unittest.main()
