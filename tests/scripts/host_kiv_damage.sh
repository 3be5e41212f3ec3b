#!/usr/bin/env bash
# kiv x and t against hand-built archives: hostile names never write outside the destination,
# damaged headers and data give their exit codes, a CRC failure leaves no file, truncation at
# every byte never crashes and never leaves a wrong file, existing files with -y, -n and with
# no terminal, usage errors.
# Usage: host_kiv_damage.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
# kiv speaks English outside a Chinese locale: the messages checked here are its English ones.
export LC_ALL=C.UTF-8
kiv=$(cd "$1" && pwd)/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
work=$(mktemp -d)
probe=/tmp/kiv_hostile_probe_$$
trap 'rm -rf "$work" "$probe"*' EXIT
cd "$work"

# Archives from bytes: marker, main block, entries (name, data, and header fields that a case
# may spoil), end block. Header CRC: low 16 bits of the CRC-32 from offset 2.
python3 - "$probe" <<'EOF'
import struct, sys, zlib
probe = sys.argv[1]

def head(t, flags, body):
    size = 7 + len(body)
    h = struct.pack('<BHH', t, flags, size) + body
    return struct.pack('<H', zlib.crc32(h) & 0xFFFF) + h

def entry(name, data, flags=0, method=0x30, ver=20, crc=None, attrs=0x20, spoil_crc=False,
          head_size=None):
    if isinstance(name, str): name = name.encode()
    crc = zlib.crc32(data) if crc is None else crc
    body = struct.pack('<IIBIIBBHI', len(data), len(data), 2, crc, 0x5A8C3000, ver, method,
                       len(name), attrs) + name
    h = head(0x74, flags, body)
    if spoil_crc: h = bytes([h[0] ^ 0xFF]) + h[1:]
    if head_size is not None:
        h = h[:5] + struct.pack('<H', head_size) + h[7:]
    return h + data

def archive(path, *entries, end=True):
    out = b'Kiv!\x1a\x07\x00' + head(0x73, 0, b'\0' * 6) + b''.join(entries)
    if end: out += head(0x7B, 0, b'')
    open(path, 'wb').write(out)

archive('hostile.kiv',
        entry('..\\..\\evil1.txt', b'1'),
        entry('\\evil2.txt', b'2'),
        entry('C:\\evil3.txt', b'3'),
        entry('\\\\server\\share\\evil4.txt', b'4'),
        entry('sub\\..\\..\\..\\evil5.txt', b'5'),
        entry(probe + '_abs', b'6'),
        entry('../../evil7.txt', b'7'),
        entry('C:evil8.txt', b'8'),
        entry('ok.txt', b'fine'))
# A UTF-8 wide name (no NUL in the field) that climbs while the narrow one does not exist.
archive('hostile_wide.kiv', entry('..\\..\\évil9.txt', b'9', flags=0x0200))
good = [entry('a.txt', b'alpha\n' * 10), entry('dir\\b.txt', b'beta\n' * 10),
        entry('dir', b'', flags=0x00E0, attrs=0x10), entry('c.bin', bytes(range(256)))]
archive('good.kiv', *good)
archive('crc.kiv', entry('bad.txt', b'data that fails', crc=0x12345678), entry('after.txt', b'ok'))
archive('headcrc.kiv', entry('spoiled.txt', b'still used', spoil_crc=True))
archive('short.kiv', entry('x.txt', b'x', head_size=6))
archive('method.kiv', entry('old.bin', b'abc', method=0x33, ver=15), entry('new.txt', b'n'))
archive('noend.kiv', *good, end=False)
open('junk.bin', 'wb').write(bytes(range(256)) * 100)
EOF

# --- hostile names ---
mkdir -p h/dest
"$kiv" x -y hostile.kiv h/dest > h.log 2>&1; rc=$?
check "hostile: ran to the end (exit $rc)" [ $rc -eq 0 ]
check "hostile: nothing beside the destination" [ "$(ls h)" = dest ]
check "hostile: nothing above the work folder" [ -z "$(ls "$work" | grep -i evil)" ]
check "hostile: absolute name not written" [ ! -e "${probe}_abs" ]
check "hostile: ok.txt extracted" [ "$(cat h/dest/ok.txt)" = fine ]
for n in 1 2 3 4 5 7 8; do
  check "hostile: evil$n.txt kept inside" [ -n "$(find h/dest -name "*evil$n.txt")" ]
done
mkdir -p hw/dest
"$kiv" x -y hostile_wide.kiv hw/dest > /dev/null 2>&1
check "hostile wide name: nothing beside the destination" [ "$(ls hw)" = dest ]
check "hostile wide name: kept inside" [ -n "$(find hw/dest -type f)" ]

# --- damage ---
"$kiv" t good.kiv > /dev/null 2>&1
check "t good archive: exit 0" [ $? -eq 0 ]
"$kiv" t crc.kiv > t.log 2>&1; rc=$?
check "t CRC failure: exit 3" [ $rc -eq 3 ]
check "t CRC failure: message names the file" grep -q 'bad.txt' t.log
"$kiv" x crc.kiv c > /dev/null 2>&1; rc=$?
check "x CRC failure: exit 3" [ $rc -eq 3 ]
check "x CRC failure: no file left behind" [ ! -e c/bad.txt ]
check "x CRC failure: the next entry is still extracted" [ "$(cat c/after.txt)" = ok ]
mkdir -p c2 && echo old > c2/bad.txt
"$kiv" x -y crc.kiv c2 > /dev/null 2>&1
check "x -y CRC failure over an existing file: no file left" [ ! -e c2/bad.txt ]
"$kiv" x headcrc.kiv hc > /dev/null 2>&1; rc=$?
check "damaged entry header CRC: exit 1, entry still used" eval '[ $rc -eq 1 ] && [ "$(cat hc/spoiled.txt)" = "still used" ]' 
"$kiv" x short.kiv s > /dev/null 2>&1; rc=$?
check "header size 6: exit 3" [ $rc -eq 3 ]
"$kiv" x method.kiv m > m.log 2>&1; rc=$?
check "unknown method: exit 1, entry not written, next one is" eval '[ $rc -eq 1 ] && [ ! -e m/old.bin ] && [ -e m/new.txt ]' 
"$kiv" x noend.kiv ne > /dev/null 2>&1; rc=$?
check "no end block: exit 0" [ $rc -eq 0 ]
"$kiv" x junk.bin j > j.log 2>&1; rc=$?
check "not an archive: exit 1 (as the module) with message 120" eval '[ $rc -eq 1 ] && grep -q "Unknown archive format or damaged archive" j.log' 
LC_ALL=zh_CN.UTF-8 "$kiv" x junk.bin j > j.log 2>&1
check "in a Chinese locale the message is the installer's own" grep -q "压缩文件格式未知或已经损坏" j.log
"$kiv" x does_not_exist.kiv d > /dev/null 2>&1; rc=$?
check "missing archive: exit 6" [ $rc -eq 6 ]
"$kiv" l junk.bin > /dev/null 2>&1; rc=$?
check "l not an archive: exit 1" [ $rc -eq 1 ]

# Truncation at every length: a known exit code, and every file left behind is exactly right.
# (9 comes from a cut inside an entry header: the reader uses the header with its missing
# bytes as zeros, and the entry's cut name cannot be created.)
mkdir -p ref && "$kiv" x -q good.kiv ref > /dev/null 2>&1
size=$(stat -c %s good.kiv)
bad=0
for ((n = 0; n < size; n++)); do
  head -c $n good.kiv > cut.kiv
  rm -rf cut && mkdir cut
  "$kiv" x -q -y cut.kiv cut > /dev/null 2>&1; rc=$?
  case $rc in 0|1|2|3|9) ;; *) echo "  length $n: exit $rc"; bad=1 ;; esac
  while IFS= read -r f; do
    cmp -s "cut/$f" "ref/$f" || { echo "  length $n: wrong $f"; bad=1; }
  done < <(cd cut && find . -type f)
done
check "truncated at every length: known exit codes, no wrong file" [ $bad -eq 0 ]
head -c $((size - 100)) good.kiv > cut.kiv
"$kiv" t cut.kiv > /dev/null 2>&1; rc=$?
check "t cut inside the data: exit 3" [ $rc -eq 3 ]

# --- existing files ---
mkdir -p e && echo mine > e/a.txt
"$kiv" x good.kiv e < /dev/null > e.log 2>&1; rc=$?
check "existing, no terminal: exit 255" [ $rc -eq 255 ]
check "existing, no terminal: clear message" grep -q 'no terminal to ask; use -y' e.log
check "existing, no terminal: file kept" [ "$(cat e/a.txt)" = mine ]
"$kiv" x -n good.kiv e < /dev/null > /dev/null 2>&1; rc=$?
check "existing, -n: exit 0, file kept, others written" eval '[ $rc -eq 0 ] && [ "$(cat e/a.txt)" = mine ] && [ -e e/c.bin ]' 
"$kiv" x -y good.kiv e < /dev/null > /dev/null 2>&1; rc=$?
check "existing, -y: exit 0, file replaced" eval '[ $rc -eq 0 ] && cmp -s e/a.txt ref/a.txt' 

# --- usage ---
"$kiv" > /dev/null 2>&1; check "no command: exit 7" [ $? -eq 7 ]
"$kiv" x > /dev/null 2>&1; check "no archive: exit 7" [ $? -eq 7 ]
"$kiv" x --bogus good.kiv > /dev/null 2>&1; check "unknown switch: exit 7" [ $? -eq 7 ]
"$kiv" x good.kiv d1 d2 > /dev/null 2>&1; check "two destinations: exit 7" [ $? -eq 7 ]
"$kiv" --help | grep -q '^usage: kiv'; check "--help" [ $? -eq 0 ]

exit $fail
