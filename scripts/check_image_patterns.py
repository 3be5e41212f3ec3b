#!/usr/bin/env python3
"""Fails when a module image holds a byte pattern that the module searches for in its own file.

The module finds the archive (and a translation block) after its own image by searching its
file from the start; a search stops at the first match, so a pattern standing in the image
itself would hide the real one. Run after every link of kivsfx.exe.
Usage: check_image_patterns.py IMAGE
"""
import sys

# Written out here on purpose, independently of the C++ sources that keep them masked.
PATTERNS = {
    # The translation block search stops at the archive marker's first six bytes already.
    "archive marker": b"Kiv!\x1a\x07",
    "translation block marker": b"***messages**",
}


def main():
    if len(sys.argv) != 2:
        print("usage: check_image_patterns.py IMAGE", file=sys.stderr)
        return 2
    path = sys.argv[1]
    try:
        with open(path, "rb") as f:
            image = f.read()
    except OSError as e:
        print(f"check_image_patterns: cannot read {path}: {e.strerror}", file=sys.stderr)
        return 2
    bad = 0
    for name, pattern in PATTERNS.items():
        at = image.find(pattern)
        if at >= 0:
            print(f"{path}: the {name} stands in the image at offset {at}; "
                  "installers made with this module would not be found", file=sys.stderr)
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main())
