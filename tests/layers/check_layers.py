#!/usr/bin/env python3
"""The include check: no folder of src/ includes a folder above it.

The layer order is written once, in the design notes (docs/design.md), as the fenced block
marked `layers`: one rank a line, lowest first; folders on one line are peers, which do not
include each other. A source file belongs to the deepest folder of the order that holds it
(src/platform/xbase/lib/ before src/platform/xbase/); an `#include "x/..."` line names the
layer the same way. A file may include its own layer and the layers of lower ranks; any other
include line, and any file or include outside the order, is reported with its file and line.

Usage: check_layers.py DESIGN_MD SRC_DIR   (exit status 1 when something is reported)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_order(design_text):
    """The ranks of the `layers` block: a list of lists of folders, lowest rank first."""
    match = re.search(r"^```layers[ \t]*\n(.*?)^```", design_text, re.M | re.S)
    if not match:
        raise ValueError("the design notes hold no ```layers block")
    ranks = [line.split() for line in match.group(1).splitlines() if line.strip()]
    seen = [folder for rank in ranks for folder in rank]
    if len(seen) != len(set(seen)):
        raise ValueError("a folder appears twice in the ```layers block")
    return ranks


def rank_table(ranks):
    return {folder: i for i, rank in enumerate(ranks) for folder in rank}


def layer_of(path, table):
    """The deepest folder of the order that `path` (relative to src/, with /) lies in."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in table:
            return folder
    return None


def check(src_dir, ranks):
    """Every offending include line, as 'src/...:line: why' texts."""
    table = rank_table(ranks)
    problems = []
    root = os.path.basename(os.path.normpath(src_dir))
    for dirpath, dirnames, filenames in os.walk(src_dir):
        dirnames.sort()
        for name in sorted(filenames):
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src_dir).replace(os.sep, "/")
            shown = root + "/" + rel
            own = layer_of(rel, table)
            if own is None:
                problems.append(
                    f"{shown}:1: its folder is not in the layer order of the design notes")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m or "/" not in m.group(1):
                    continue
                target = layer_of(m.group(1), table)
                if target is None:
                    problems.append(f'{shown}:{number}: includes "{m.group(1)}", whose folder '
                                    "is not in the layer order of the design notes")
                elif target == own or table[target] < table[own]:
                    continue
                elif table[target] == table[own]:
                    problems.append(f'{shown}:{number}: {own} includes "{m.group(1)}", but '
                                    f"{own} and {target} are peers in the layer order")
                else:
                    problems.append(f'{shown}:{number}: {own} includes "{m.group(1)}", but '
                                    f"{target} is above {own} in the layer order")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        ranks = read_order(f.read())
    problems = check(argv[2], ranks)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
