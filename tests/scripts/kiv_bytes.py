# Hand-built archive bytes for the shell tests (imported, not a test of its own).
# Layout: marker, main block, entries each followed by their data, end block. Integers are
# little-endian; a header's CRC is the low 16 bits of the CRC-32 of its bytes from offset 2.
import struct
import zlib

MARKER = b'Kiv!\x1a\x07\x00'
FOLDER = 0x00E0       # entry flags: all three bits mean a folder
UNICODE_NAME = 0x0200  # the name field holds UTF-8 (no NUL) or a compact wide name
DOS_TIME = 0x5A8C3000


def head(block_type, flags, body):
    size = 7 + len(body)
    h = struct.pack('<BHH', block_type, flags, size) + body
    return struct.pack('<H', zlib.crc32(h) & 0xFFFF) + h


def entry(name, data=b'', flags=0, host=2, attrs=0x20, method=0x30, version=20, crc=None,
          unpacked=None):
    """An entry header and its data. unpacked: a declared size other than len(data)."""
    if isinstance(name, str):
        name = name.encode()
    crc = zlib.crc32(data) if crc is None else crc
    size = len(data) if unpacked is None else unpacked
    body = struct.pack('<IIBIIBBHI', len(data), size, host, crc, DOS_TIME, version, method,
                       len(name), attrs) + name
    return head(0x74, flags, body) + data


def folder(name, host=2, attrs=0x10):
    return entry(name, flags=FOLDER, host=host, attrs=attrs)


def archive_bytes(*entries, main_flags=0, end=True):
    out = MARKER + head(0x73, main_flags, b'\0' * 6) + b''.join(entries)
    if end:
        out += head(0x7B, 0, b'')
    return out


def write_archive(path, *entries, **kw):
    with open(path, 'wb') as f:
        f.write(archive_bytes(*entries, **kw))


def reseal_first_entry(data, unpacked):
    """Sets the declared unpacked size of the first entry after the main block and seals
    its header again (for archives whose packed data comes from elsewhere)."""
    b = bytearray(data)
    p = b.find(MARKER) + len(MARKER)
    p += struct.unpack_from('<H', b, p + 5)[0]  # past the main block
    size = struct.unpack_from('<H', b, p + 5)[0]
    struct.pack_into('<I', b, p + 11, unpacked)
    struct.pack_into('<H', b, p, zlib.crc32(bytes(b[p + 2:p + size])) & 0xFFFF)
    return bytes(b)
