#!/usr/bin/env bash
# Volumes through the kiv tool: kiv a -v in number and extension style (and with a module
# first), every volume within the size and the split headers checked by an independent
# reading (flags, per-part packed CRC, whole-data CRC on the last part); kiv x from the first
# volume; a missing volume (119, exit 1, no file, no CRC line); a damaged packed part (114,
# 113, exit 3, no file); service blocks skipped on this system with one notice; the help
# text about -v.
# Usage: host_kiv_volumes.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
# kiv speaks English outside a Chinese locale: the messages checked here are its English ones.
export LC_ALL=C.UTF-8
kiv=$(cd "$1" && pwd)/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p src/sub
head -c 250000 /dev/urandom > src/big.bin
seq 1 3000 > src/sub/list.txt
printf 'x' > src/one.txt

# Reads the volumes with Python alone: every header CRC, the volume flags, and the parts of
# each entry joined again; prints the entry names whose joined data (stored) matches the
# source file. Exit status 1 on any mismatch.
verify() {
  python3 - "$@" <<'PY'
import struct, sys, zlib, os
style, src, *vols = sys.argv[1:]
parts = {}
ok = True
for i, v in enumerate(vols):
    b = open(v, 'rb').read()
    if len(b) > 102400: print('too large', v); ok = False
    p = b.find(b'Kiv!\x1a\x07\x00') + 7
    crc, t, fl, size = struct.unpack_from('<HBHH', b, p)
    if t != 0x73 or zlib.crc32(b[p+2:p+size]) & 0xFFFF != crc: print('main', v); ok = False
    want = 0x0001 | (0x0010 if style == 'number' else 0) | (0x0100 if i == 0 else 0)
    if fl != want: print('main flags', hex(fl), v); ok = False
    p += size
    while True:
        crc, t, fl, size = struct.unpack_from('<HBHH', b, p)
        if zlib.crc32(b[p+2:p+size]) & 0xFFFF != crc: print('header crc', v, p); ok = False
        if t == 0x7B:
            last = i == len(vols) - 1
            if (fl & 1) != (0 if last else 1): print('end flags', v); ok = False
            if p + size != len(b): print('bytes after the end block', v); ok = False
            break
        packed, unpacked, host, dcrc = struct.unpack_from('<IIBI', b, p + 7)
        nl = struct.unpack_from('<H', b, p + 26)[0]
        name = b[p+32:p+32+nl].split(b'\0')[0].decode()
        data = b[p+size:p+size+packed]
        if t == 0x74:
            if fl & 2 and zlib.crc32(data) != dcrc: print('part crc', name, v); ok = False
            if bool(fl & 1) != (name in parts and parts[name][1]): print('continued flag', name, v); ok = False
            prev = parts.get(name, (b'', False))[0]
            parts[name] = (prev + data, bool(fl & 2), dcrc)
        p += size + packed
for name, (data, more, dcrc) in parts.items():
    if more: print('never ends', name); ok = False
    path = os.path.join(src, *name.split('\\'))
    if os.path.isfile(path) and open(path, 'rb').read() != data and dcrc == zlib.crc32(open(path, 'rb').read()):
        pass  # packed data; the extraction compares the bytes
    elif os.path.isfile(path) and open(path, 'rb').read() != data:
        print('data', name); ok = False
print('parts of', ' '.join(sorted(n for n in parts)))
sys.exit(0 if ok else 1)
PY
}

# Number style: name.part1.kiv, name.part2.kiv, ...
"$kiv" a -q -v 100k num.kiv src > log.txt 2>&1
check "number style packs" test $? -eq 0
check "three volumes named by number" test -f num.part1.kiv -a -f num.part2.kiv -a -f num.part3.kiv -a ! -f num.part4.kiv -a ! -f num.kiv
check "number-style headers read independently" verify number . num.part1.kiv num.part2.kiv num.part3.kiv
"$kiv" x -y num.part1.kiv out1 > x1.txt 2>&1
check "number style extracts from the first volume" test $? -eq 0
check "big file across three volumes" cmp -s src/big.bin out1/src/big.bin
check "other files" cmp -s src/sub/list.txt out1/src/sub/list.txt
check "progress names each new volume without its folder" grep -q '^Extracting from num.part3.kiv$' x1.txt

# Extension style: name.kiv, name.k00, name.k01
"$kiv" a -q -m3 -v 100k --old-volume-names ext.kiv src > log.txt 2>&1
check "extension style packs" test $? -eq 0
check "volumes named by extension" test -f ext.kiv -a -f ext.k00 -a -f ext.k01 -a ! -f ext.k02
check "extension-style headers read independently" verify extension . ext.kiv ext.k00 ext.k01
"$kiv" x -y ext.kiv out2 > /dev/null 2>&1
check "extension style extracts" test $? -eq 0
check "big file from extension-style volumes" cmp -s src/big.bin out2/src/big.bin

# A module first: name.part1.exe, then name.part2.kiv ...
head -c 5000 /dev/zero > module.bin
"$kiv" a -q -v 100k --sfx module.bin inst.exe src > log.txt 2>&1
check "module set packs" test $? -eq 0
check "module set names" test -f inst.part1.exe -a -f inst.part2.kiv -a -f inst.part3.kiv
check "module image first" cmp -s -n 5000 module.bin inst.part1.exe
"$kiv" x -y inst.part1.exe out3 > /dev/null 2>&1
check "module set extracts" cmp -s src/big.bin out3/src/big.bin

# A missing volume: 119, exit 1, no partial file, no CRC line.
mv num.part2.kiv hidden.kiv
"$kiv" x -y num.part1.kiv out4 < /dev/null > x4.txt 2>&1
code=$?
check "missing volume exit code 1" test $code -eq 1
check "missing volume message" grep -q 'A required volume is missing' x4.txt
check "missing volume is not a CRC failure" bash -c "! grep -q 'CRC' x4.txt"
check "no partial file" test ! -e out4/src/big.bin
mv hidden.kiv num.part2.kiv

# A damaged packed part: 114 for the part, 113 for the file, exit 3, no file.
cp num.part2.kiv good.kiv
python3 - <<'PY'
b = bytearray(open('num.part2.kiv', 'rb').read())
b[60000] ^= 0x5A
open('num.part2.kiv', 'wb').write(b)
PY
"$kiv" x -y num.part1.kiv out5 > x5.txt 2>&1
code=$?
check "damaged part exit code 3" test $code -eq 3
check "packed-part CRC message, with the host's separator" grep -q '^CRC failed in the packed data of src/big.bin$' x5.txt
check "file CRC message" grep -q '^CRC failed in src/big.bin$' x5.txt
check "damaged file not kept" test ! -e out5/src/big.bin
cp good.kiv num.part2.kiv

# Encrypted LZ entries and a solid PPM set of more than nine volumes (part9 -> part10).
seq 1 60000 > text.txt
"$kiv" a -q -p secret -m3 -v 60k enc.kiv text.txt src/big.bin > /dev/null 2>&1
"$kiv" x -y -psecret enc.part1.kiv out7 > /dev/null 2>&1
check "encrypted entries across volumes" test $? -eq 0
check "encrypted data back" cmp -s text.txt out7/text.txt
"$kiv" a -q -s --ppm -v 20k sol.kiv text.txt src > /dev/null 2>&1
check "solid set of ten or more volumes" test -f sol.part10.kiv
"$kiv" x -y sol.part1.kiv out8 > /dev/null 2>&1
check "solid set extracts" test $? -eq 0
check "solid data back" cmp -s src/big.bin out8/src/big.bin
"$kiv" a -q -hp x -v 50k hp.kiv text.txt > /dev/null 2>&1
check "volumes with encrypted headers refused" test $? -eq 7

# The help offers -v as it works: a size in both forms, never with -hp.
"$kiv" --help > help.txt
check "help offers -v SIZE and calls nothing unavailable" \
  bash -c "grep -q -- '-vSIZE\[k|m|g\], -v SIZE' help.txt && ! grep -qi 'not available' help.txt"
check "help says -v does not go with -hp" grep -q 'not with -hp' help.txt

# Bad sizes and combinations are usage errors.
"$kiv" a -q -v 12q bad.kiv src > /dev/null 2>&1
check "bad size refused" test $? -eq 7
"$kiv" a -q -v 40 tiny.kiv src > /dev/null 2>&1
check "too small a volume refused" test $? -ne 0
check "nothing left of a refused set" bash -c "! ls tiny* 2>/dev/null | grep -q ."

# Service blocks: packed after the entries, skipped here with one notice.
printf 'stream data' > stm.bin
printf '\x01\x00\x04\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > acl.bin
"$kiv" a -q svc.kiv src/one.txt --stream=:meta=stm.bin --acl=acl.bin --stream=:two=stm.bin > /dev/null 2>&1
check "service blocks pack" test $? -eq 0
"$kiv" x -y svc.kiv out6 > x6.txt 2>&1
check "service blocks skipped, exit 0" test $? -eq 0
check "one notice" test "$(grep -c 'not restored on this system' x6.txt)" -eq 1
check "the file itself" cmp -s src/one.txt out6/one.txt

[ $fail -eq 0 ] && echo "host_kiv_volumes: all passed" || echo "host_kiv_volumes: FAILED"
exit $fail
