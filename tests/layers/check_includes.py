#!/usr/bin/env python3
"""Checks that every #include "dir/..." in the project's sources, and every
#include <dir/...> of one of the project's folders, points down the layers:
the table (layers.txt beside this script) says from which folders the
sources of a folder may include.

    check_includes.py [--root DIR] [--table FILE]

Prints every include the table does not allow, as FILE:LINE, and exits 1
when there is one; exits 0 after one summary line otherwise.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc", ".rc", ".in")
# Folders that hold no sources of the project: the build trees, the fuzzers'
# corpora and everything hidden.
SKIPPED = {"build", "dist"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


class TableError(Exception):
    pass


def read_table(path):
    """The rows of the table: folder -> the folders it may include from."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, colon, allowed = line.partition(":")
            folder = folder.strip()
            if not colon or not folder:
                raise TableError("%s:%d: not a row (folder: folder ...)" % (path, number))
            if folder in rows:
                raise TableError("%s:%d: %s has a row already" % (path, number, folder))
            rows[folder] = set(allowed.split())
    for folder, allowed in rows.items():
        for other in allowed - set(rows):
            raise TableError("%s: %s may include from %s, which has no row" % (path, folder, other))
    return rows


def folder_of(path, rows):
    """The longest folder of the table that begins the /-separated path, or
    None."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in rows:
            return candidate
    return None


def sources(root):
    for top, folders, files in os.walk(root):
        folders[:] = sorted(d for d in folders if not d.startswith(".") and
                            not (top == root and d in SKIPPED))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")


def check(root, rows):
    """The faults found, one text each, and the number of includes checked."""
    faults = []
    checked = 0
    for source in sources(root):
        home = folder_of(source, rows)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            lines = list(f)
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) is not None
            included = match.group(1) if quoted else match.group(2)
            target = folder_of(included, rows)
            # In angle brackets only the project's own folders count: the
            # rest are the system's and the libraries' headers.
            if "/" not in included or (not quoted and target is None):
                continue
            shown = '"%s"' % included if quoted else "<%s>" % included
            checked += 1
            where = "%s:%d" % (source, number)
            if home is None:
                faults.append('%s: includes %s, and its folder has no row in the table' % (where, shown))
                continue
            if target is None:
                faults.append('%s: includes %s from a folder with no row in the table' % (where, shown))
            elif target != home and target not in rows[home]:
                faults.append('%s: includes %s: %s may not include from %s' % (where, shown, home, target))
    return faults, checked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    parser.add_argument("--table", default=os.path.join(HERE, "layers.txt"))
    args = parser.parse_args()
    try:
        rows = read_table(args.table)
    except TableError as error:
        print(error, file=sys.stderr)
        return 2
    faults, checked = check(args.root, rows)
    for fault in faults:
        print(fault)
    if faults:
        print("%d of %d includes run against the layers" % (len(faults), checked))
        return 1
    print("%d includes, every one down the layers" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
