#!/usr/bin/env python3
"""Turns resources/strings.txt into the forms the builds use.

  TextIds.inc      enumerators "TextName = id," for the TextId enum (ui/TextIds.h)
  StringTable.inc  entries "{id, "utf-8 bytes"}," for a C++ array (host and portable code)
  strings.rc       a STRINGTABLE of wide strings for windres (the Windows module)

Usage: gen_strings.py STRINGS_TXT OUT_DIR
"""
import os
import re
import sys

# Texts are loaded into 256-byte buffers in the ANSI code page of the target (936 here).
TEXT_CAPACITY = 256
ANSI_CODE_PAGE = "cp936"


def fail(path, line_no, message):
    sys.stderr.write("%s:%d: %s\n" % (path, line_no, message))
    sys.exit(1)


def unescape(text, path, line_no):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "n":
                out.append("\n")
                i += 2
                continue
            if n == "\\":
                out.append("\\")
                i += 2
                continue
            fail(path, line_no, "unknown escape \\%s" % n)
        out.append(c)
        i += 1
    return "".join(out)


def read_table(path):
    """Returns (ids, entries): every (id, name) in id order, and the (id, text) of those with a
    built-in text."""
    ids = []
    entries = []
    seen = set()
    names = set()
    with open(path, encoding="utf-8") as f:
        for line_no, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t", 2)
            if len(fields) < 2:
                fail(path, line_no, "expected 'id<TAB>name<TAB>text' or 'id<TAB>name'")
            ident, name = fields[0], fields[1]
            if not ident.isdigit():
                fail(path, line_no, "bad id %r" % ident)
            ident = int(ident)
            if ident in seen or not 0 < ident < 65536:
                fail(path, line_no, "duplicate or out-of-range id %d" % ident)
            seen.add(ident)
            if not re.fullmatch(r"Text[A-Z][A-Za-z0-9]*", name) or name in names:
                fail(path, line_no, "bad or duplicate name %r (Text + upper camel case)" % name)
            names.add(name)
            ids.append((ident, name))
            if len(fields) == 2:
                continue  # an id without a built-in text: only a translation supplies one
            text = unescape(fields[2], path, line_no)
            try:
                ansi = text.encode(ANSI_CODE_PAGE)
            except UnicodeEncodeError:
                fail(path, line_no, "text not representable in %s" % ANSI_CODE_PAGE)
            if len(ansi) >= TEXT_CAPACITY:
                fail(path, line_no, "text longer than %d bytes in %s" % (TEXT_CAPACITY - 1, ANSI_CODE_PAGE))
            entries.append((ident, text))
    ids.sort()
    entries.sort()
    return ids, entries


def c_literal(text):
    # Every byte outside printable ASCII as a three-digit octal escape: octal escapes end after
    # three digits, so no following character can be taken into them.
    out = ['"']
    for b in text.encode("utf-8"):
        if b in (0x22, 0x5C, 0x3F):  # quote, backslash, question mark (no trigraphs)
            out.append("\\%03o" % b)
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def rc_literal(text):
    # windres reads any number of hex digits after \x, so every escape is four digits and a
    # character that follows an escape and is itself a hex digit is escaped too.
    out = ['L"']
    escaped_before = False
    for ch in text:
        code = ord(ch)
        if code > 0xFFFF:
            raise SystemExit("character outside the basic plane: U+%X" % code)
        plain = 0x20 <= code < 0x7F and ch not in '"\\'
        if plain and escaped_before and ch in "0123456789abcdefABCDEF":
            plain = False
        if plain:
            out.append(ch)
            escaped_before = False
        else:
            out.append("\\x%04x" % code)
            escaped_before = True
    out.append('"')
    return "".join(out)


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, out_dir = sys.argv[1], sys.argv[2]
    ids, entries = read_table(source)
    header = "// Generated from resources/strings.txt by scripts/gen_strings.py. Do not edit.\n"

    enum = [header]
    for ident, name in ids:
        enum.append("%s = %d,\n" % (name, ident))

    inc = [header]
    for ident, text in entries:
        inc.append("{%d, %s},\n" % (ident, c_literal(text)))

    rc = [header, "STRINGTABLE\nBEGIN\n"]
    for ident, text in entries:
        rc.append("  %d, %s\n" % (ident, rc_literal(text)))
    rc.append("END\n")

    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, "TextIds.inc"), "".join(enum))
    write_if_changed(os.path.join(out_dir, "StringTable.inc"), "".join(inc))
    write_if_changed(os.path.join(out_dir, "strings.rc"), "".join(rc))
    return 0


if __name__ == "__main__":
    sys.exit(main())
