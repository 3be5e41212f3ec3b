#!/usr/bin/env python3
"""Draws the module's application icon (a parcel with an arrow pointing into it) and writes
it as a Windows .ico with a 16x16 and a 32x32 image, 16 colours each (small in the module).

Usage: make_icon.py OUT.ico [PREVIEW.png]
The output is deterministic; resources/module.ico is its committed result.
"""
import struct
import sys
import zlib

# 16-colour palette (R, G, B); index 0 is also the colour under transparent pixels.
PALETTE = [
    (0, 0, 0),        # 0 transparent / black
    (120, 72, 24),    # 1 parcel outline
    (214, 150, 70),   # 2 parcel side
    (240, 196, 120),  # 3 parcel lid
    (20, 52, 130),    # 4 arrow outline
    (40, 110, 220),   # 5 arrow
    (130, 180, 250),  # 6 arrow highlight
    (250, 236, 200),  # 7 tape
] + [(0, 0, 0)] * 8


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# Shapes in the unit square, drawn in order: (polygon, fill, outline, highlight polygon).
BODY = rect(0.10, 0.46, 0.90, 0.94)
LID = [(0.04, 0.36), (0.96, 0.36), (0.92, 0.50), (0.08, 0.50)]
TAPE = rect(0.42, 0.50, 0.58, 0.94)
ARROW = [(0.38, 0.02), (0.62, 0.02), (0.62, 0.34), (0.80, 0.34), (0.50, 0.66),
         (0.20, 0.34), (0.38, 0.34)]
ARROW_LIGHT = rect(0.43, 0.06, 0.49, 0.36)


def mask(size, points):
    rows = []
    for py in range(size):
        y = (py + 0.5) / size
        rows.append([inside_polygon((px + 0.5) / size, y, points) for px in range(size)])
    return rows


def draw(size):
    image = [[None] * size for _ in range(size)]

    def paint(points, fill, outline):
        m = mask(size, points)
        for y in range(size):
            for x in range(size):
                if not m[y][x]:
                    continue
                edge = any(not (0 <= y + dy < size and 0 <= x + dx < size and m[y + dy][x + dx])
                           for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)))
                image[y][x] = outline if (edge and outline is not None) else fill

    paint(BODY, 2, 1)
    paint(TAPE, 7, None)
    paint(LID, 3, 1)
    paint(ARROW, 5, 4)
    if size >= 32:
        paint(ARROW_LIGHT, 6, None)
    return image


def ico_image(image):
    size = len(image)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    andmask = bytearray()
    for row in reversed(image):  # bottom-up
        bits = bytearray(xor_stride)
        mbits = bytearray(and_stride)
        for x, index in enumerate(row):
            value = 0 if index is None else index
            bits[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if index is None:
                mbits[x // 8] |= 0x80 >> (x % 8)
        xor += bits
        andmask += mbits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(andmask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    return header + palette + bytes(xor) + bytes(andmask)


def write_ico(path, images):
    blobs = [ico_image(im) for im in images]
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    for im, blob in zip(images, blobs):
        size = len(im)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


def write_preview(path, images, scale=8):
    # Both images side by side, enlarged, on a grey checker so transparency shows.
    width = sum(len(im) for im in images) * scale + scale * (len(images) + 1)
    height = max(len(im) for im in images) * scale + 2 * scale
    pixels = [[(160, 160, 160) if ((x // scale + y // scale) % 2) else (200, 200, 200)
               for x in range(width)] for y in range(height)]
    left = scale
    for im in images:
        for y, row in enumerate(im):
            for x, index in enumerate(row):
                if index is None:
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[scale + y * scale + dy][left + x * scale + dx] = PALETTE[index]
        left += len(im) * scale + scale
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    images = [draw(16), draw(32)]
    write_ico(sys.argv[1], images)
    if len(sys.argv) == 3:
        write_preview(sys.argv[2], images)
    return 0


if __name__ == "__main__":
    sys.exit(main())
