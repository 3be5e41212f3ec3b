#!/usr/bin/env python3
"""Checks that the source folders form one-way layers.

Every .h, .cpp and .inc file of a layer folder (with its backend and module subfolders) may
include files of its own folder and of the folders below it, never of a folder above. A folder
of the tree that holds sources and is neither a layer nor one of the free folders (tests,
fuzzing, benchmarks) is an error too, so a new folder has to be given its place.

Usage: check_layers.py SOURCE_DIR
Exit 0 when the tree keeps the order, 1 with one line per upward include or unplaced folder
on stderr, 2 on a usage error.
"""
import os
import re
import sys

# Bottom to top.
LAYERS = ["platform", "crypt", "ui", "run", "unpack", "archive", "extract", "app", "pack", "tools"]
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
    rank = {name: i for i, name in enumerate(LAYERS)}
    problems = []
    for entry in sorted(os.listdir(root)):
        folder = os.path.join(root, entry)
        if not os.path.isdir(folder) or entry.startswith(".") or entry.startswith("build"):
            continue
        if entry in FREE or entry in IGNORED:
            continue
        if entry not in rank:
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
                    if target in rank and rank[target] > rank[entry]:
                        shown = os.path.relpath(path, root)
                        problems.append(f"{shown}:{number}: {entry} includes {target}, a layer above it")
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
