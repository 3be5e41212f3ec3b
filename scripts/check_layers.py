#!/usr/bin/env python3
"""Checks that the source folders form one-way layers.

The layers form a graph, not a line: each layer folder (with its backend and module
subfolders) may include files of its own folder and of the layers it builds on (MAY_INCLUDE),
never of a layer above it nor of one beside it. The packer (pack) and the extractor (extract)
both stand on the archive format and the decoders and do not see each other; the kiv tool
(tools, over extract and pack) and the self-extractor's control (app, over extract) are
siblings too. A folder of the tree that holds sources and is neither a layer nor one of the
free folders (tests, fuzzing, benchmarks) is an error too, so a new folder has to be given its
place.

Usage: check_layers.py SOURCE_DIR
Exit 0 when the tree keeps the order, 1 with one line per include outside a layer's set or
unplaced folder on stderr, 2 on a usage error.
"""
import os
import re
import sys

# The layers each layer may include besides itself, bottom to top.
_CORE = {"platform", "crypt", "ui", "run", "unpack"}
MAY_INCLUDE = {
    "platform": set(),
    "crypt": {"platform"},
    "ui": {"platform", "crypt"},
    "run": {"platform", "crypt", "ui"},
    "unpack": {"platform", "crypt", "ui", "run"},
    "archive": _CORE,
    "extract": _CORE | {"archive"},
    "pack": _CORE | {"archive"},
    "app": _CORE | {"archive", "extract"},
    "tools": _CORE | {"archive", "extract", "pack"},
}
# May include any layer.
FREE = {"tests", "fuzz", "bench"}
# Hold no C++ sources of the product.
IGNORED = {"resources", "scripts", "cmake", "docs"}
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')


def source_files(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def check(root):
    problems = []
    for entry in sorted(os.listdir(root)):
        folder = os.path.join(root, entry)
        if not os.path.isdir(folder) or entry.startswith(".") or entry.startswith("build"):
            continue
        if entry in FREE or entry in IGNORED:
            continue
        if entry not in MAY_INCLUDE:
            if any(True for _ in source_files(folder)):
                problems.append(f"{entry}/: a source folder that is not a layer")
            continue
        for path in source_files(folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m is None:
                        continue
                    target = m.group(1)
                    if target == entry or target not in MAY_INCLUDE or target in MAY_INCLUDE[entry]:
                        continue
                    shown = os.path.relpath(path, root)
                    where = "above" if entry in MAY_INCLUDE[target] else "beside"
                    problems.append(f"{shown}:{number}: {entry} includes {target}, a layer {where} it")
    return problems


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: check_layers.py SOURCE_DIR", file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
