#!/usr/bin/env python3
"""The include check itself, on small trees of its own: each case writes a
table and a few sources, runs check_includes.py over them and compares its
exit status and the faults it names."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

TABLE = """\
# a comment line
text:
platform:
platform/posix: platform text
core: platform text
guide: core platform text
tests: guide core platform platform/posix text
"""

# name, files {path: text}, expected status, expected fault lines (exact)
CASES = [
    ("an include down the layers passes",
     {"guide/fetch.cpp": '#include "guide/fetch.h"\n#include "core/log.h"\n#include "text/text.h"\n'},
     0, []),
    ("an include up the layers fails, naming the file, the line and the folders",
     {"core/log.cpp": '#include "core/log.h"\n#include "guide/fetch.h"\n'},
     1, ['core/log.cpp:2: includes "guide/fetch.h": core may not include from guide']),
    ("every upward include is named, not only the first",
     {"core/a.cpp": '#include "guide/a.h"\n', "text/b.cpp": '#include "core/b.h"\n'},
     1, ['core/a.cpp:1: includes "guide/a.h": core may not include from guide',
         'text/b.cpp:1: includes "core/b.h": text may not include from core']),
    ("the longest folder of the table is the one meant, for the source",
     {"platform/posix/files.cpp": '#include "text/text.h"\n', "platform/files.h": '#include "text/text.h"\n'},
     1, ['platform/files.h:1: includes "text/text.h": platform may not include from text']),
    ("the longest folder of the table is the one meant, for the include",
     {"core/paths.cpp": '#include "platform/posix/files.h"\n'},
     1, ['core/paths.cpp:1: includes "platform/posix/files.h": core may not include from platform/posix']),
    ("a deeper folder of a row belongs to that row",
     {"tests/guide/support/helper.h": '#include "platform/posix/files.h"\n#include "guide/fetch.h"\n'},
     0, []),
    ("a source folder with no row fails",
     {"extra/thing.cpp": '#include "text/text.h"\n'},
     1, ['extra/thing.cpp:1: includes "text/text.h", and its folder has no row in the table']),
    ("an include of a folder with no row fails",
     {"guide/fetch.cpp": '#include "vendor/lib.h"\n'},
     1, ['guide/fetch.cpp:1: includes "vendor/lib.h" from a folder with no row in the table']),
    ("system headers, includes beside the source and commented lines are no folder pairs",
     {"core/log.cpp": '#include <sys/stat.h>\n#include <gtest/gtest.h>\n#include "log.h"\n'
                      '// #include "guide/fetch.h"\n'},
     0, []),
    ("a project folder in angle brackets is checked as in quotes",
     {"core/log.cpp": '#include <guide/fetch.h>\n#include <text/text.h>\n'},
     1, ['core/log.cpp:1: includes <guide/fetch.h>: core may not include from guide']),
    ("spaces inside the directive change nothing",
     {"core/log.cpp": '  #  include   "guide/fetch.h"\n'},
     1, ['core/log.cpp:1: includes "guide/fetch.h": core may not include from guide']),
    ("build trees and hidden folders are not read",
     {"build/native/core/x.cpp": '#include "guide/fetch.h"\n', ".cache/core/x.cpp": '#include "guide/fetch.h"\n'},
     0, []),
    ("headers, C sources and resource scripts are read alike",
     {"core/a.h": '#include "guide/a.h"\n', "core/b.c": '#include "guide/b.h"\n',
      "core/c.rc": '#include "guide/c.h"\n', "core/d.txt": '#include "guide/d.h"\n'},
     1, ['core/a.h:1: includes "guide/a.h": core may not include from guide',
         'core/b.c:1: includes "guide/b.h": core may not include from guide',
         'core/c.rc:1: includes "guide/c.h": core may not include from guide']),
]


def run(root, table_text):
    table = os.path.join(root, "table.txt")
    with open(table, "w", encoding="utf-8") as f:
        f.write(table_text)
    result = subprocess.run([sys.executable, CHECK, "--root", root, "--table", table],
                            capture_output=True, text=True)
    return result


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckIncludesTest(unittest.TestCase):
    def test_cases(self):
        for name, files, status, faults in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write(root, files)
                result = run(root, TABLE)
                lines = result.stdout.splitlines()
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if status == 0:
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertRegex(lines[0], r"^\d+ includes, every one down the layers$")
                else:
                    self.assertEqual(lines[:-1], faults)
                    self.assertRegex(lines[-1], r"^%d of \d+ includes run against the layers$" % len(faults))

    def test_counts_what_it_checked(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, {"guide/a.cpp": '#include "core/a.h"\n#include "core/b.h"\n#include "a.h"\n',
                         "core/b.cpp": '#include "platform/b.h"\n'})
            result = run(root, TABLE)
            self.assertEqual(result.stdout, "3 includes, every one down the layers\n")

    def test_bad_tables_are_refused(self):
        tables = [
            ("a row naming a folder without a row", "core: guide\n", "core may include from guide, which has no row"),
            ("a folder with two rows", "core:\ncore: text\ntext:\n", "core has a row already"),
            ("a line that is no row", "core text\n", "not a row"),
        ]
        for name, table, message in tables:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                result = run(root, table)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
