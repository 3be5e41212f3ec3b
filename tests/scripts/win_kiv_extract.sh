#!/usr/bin/env bash
# kiv.exe under wine64: extracts a hand-built stored archive (folder, file, read-only file,
# non-ASCII name) with times and attributes, tests and lists it, refuses to hang on an
# existing file without a terminal, and packs a folder that it extracts again.
# Usage: win_kiv_extract.sh WIN64_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
kiv=$build/kiv.exe
[ -f "$kiv" ] || { echo "missing $kiv"; exit 1; }
work=$(mktemp -d)
trap 'keep_evidence "$work"; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
# Each run's output, with Wine's error channel, goes to its log; its exit code to NAME.rc.
run() { WINEDEBUG=err+all "$src/scripts/wine-run.sh" "$kiv" "$@" < /dev/null; }

# A stored archive from bytes. The non-ASCII name is stored as UTF-8 (UnicodeName, no NUL).
python3 - <<'EOF'
import struct, zlib
def head(t, flags, body):
    h = struct.pack('<BHH', t, flags, 7 + len(body)) + body
    return struct.pack('<H', zlib.crc32(h) & 0xFFFF) + h
def entry(name, data, flags=0, attrs=0x20, dos=0x5A8C3000):
    if isinstance(name, str): name = name.encode('utf-8')
    body = struct.pack('<IIBIIBBHI', len(data), len(data), 2, zlib.crc32(data), dos, 20, 0x30,
                       len(name), attrs) + name
    return head(0x74, flags, body) + data
out = b'Kiv!\x1a\x07\x00' + head(0x73, 0, b'\0' * 6)
out += entry('docs\\readme.txt', b'hello from the archive\r\n')
out += entry('docs\\locked.txt', b'read only\r\n', attrs=0x21)
out += entry('docs\\\u4e2d\u6587.txt', b'wide name\r\n', flags=0x0200)
out += entry('docs', b'', flags=0x00E0, attrs=0x10)
out += head(0x7B, 0, b'')
open('stored.kiv', 'wb').write(out)
EOF

run x stored.kiv dest > x.log 2>&1; rc=$?
check "x: exit 0" [ $rc -eq 0 ]
check "x: file content" [ "$(cat dest/docs/readme.txt 2>/dev/null)" = $'hello from the archive\r' ]
check "x: non-ASCII name" [ -f "dest/docs/中文.txt" ]
# DOS time 0x5A8C3000: 2025-04-12 06:00:00 local time of the wine process (TZ as given).
check "x: modification time" [ "$(TZ=${TZ:-} date -r dest/docs/readme.txt '+%Y-%m-%d %H:%M:%S')" = "2025-04-12 06:00:00" ]
check "x: read-only attribute (no write bits)" [ -z "$(find dest/docs/locked.txt -perm /222)" ]
run t stored.kiv > t.log 2>&1; rc=$?
check "t: exit 0" [ $rc -eq 0 ]
run l stored.kiv > l.log 2>&1; rc=$?
check "l: exit 0 and a total line" eval '[ $rc -eq 0 ] && grep -q "3 files, 1 folders" l.log'
run x stored.kiv dest > e.log 2>&1; rc=$?
check "existing file, no terminal: exit 255, no hang" [ $rc -eq 255 ]
run x -y stored.kiv dest > y.log 2>&1; rc=$?
check "existing file, -y: exit 0" [ $rc -eq 0 ]

# Pack with kiv.exe, extract again.
mkdir -p src/sub && printf 'abc\r\n' > src/sub/a.txt && : > src/empty.bin
run a -q packed.kiv src > a.log 2>&1; rc=$?
check "a: exit 0" [ $rc -eq 0 ]
run x -q packed.kiv again > again.log 2>&1; rc=$?
check "a then x: same files" eval '[ $rc -eq 0 ] && cmp -s src/sub/a.txt again/src/sub/a.txt && [ -f again/src/empty.bin ]'

exit $fail
