#!/usr/bin/env python3
"""Writes resources/side.bmp, bitmap 101: the picture at the left of the start and licence
dialogs. A 4-bit, run-length compressed bitmap, so that it costs the module little: a blue
gradient from top to bottom with a light box (a package) in the middle, which compresses to a
few runs a row.

Usage: make_side_bitmap.py OUTPUT.bmp
"""
import struct
import sys

WIDTH, HEIGHT = 120, 316
# Sixteen colours: 0-11 the gradient from deep to light blue, 12 white, 13 light grey,
# 14 mid grey, 15 dark blue (outline).
PALETTE = [(16 + 6 * i, 40 + 10 * i, 110 + 11 * i) for i in range(12)]
PALETTE += [(255, 255, 255), (222, 226, 232), (170, 176, 188), (20, 30, 80)]
assert len(PALETTE) == 16


def row_pixels(y_from_top):
    """The colour indices of one row, top row first."""
    band = min(11, y_from_top * 12 // HEIGHT)
    row = [band] * WIDTH
    # The package: a box with a lid, outlined.
    left, right, top, bottom = 30, 90, 120, 200
    if top <= y_from_top < bottom:
        for x in range(left, right):
            edge = x in (left, right - 1) or y_from_top in (top, bottom - 1, top + 18)
            row[x] = 15 if edge else (12 if y_from_top < top + 18 else 13)
        # The tape down the middle.
        for x in range(58, 62):
            if row[x] != 15:
                row[x] = 14
    return row


def encode_rle4(rows_bottom_up):
    """Run-length encodes rows (bottom row first) as 4-bit runs of one colour."""
    out = bytearray()
    for row in rows_bottom_up:
        x = 0
        while x < len(row):
            colour = row[x]
            run = 1
            while x + run < len(row) and row[x + run] == colour and run < 254:
                run += 1
            out += bytes((run, colour << 4 | colour))
            x += run
        out += b"\x00\x00"  # end of line
    out += b"\x00\x01"  # end of bitmap
    return bytes(out)


def main():
    rows = [row_pixels(HEIGHT - 1 - y) for y in range(HEIGHT)]
    data = encode_rle4(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 2, len(data), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    with open(sys.argv[1], "wb") as f:
        f.write(header + info + palette + data)


if __name__ == "__main__":
    main()
