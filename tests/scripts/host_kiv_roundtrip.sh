#!/usr/bin/env bash
# kiv a, then l, t and x: nested folders, a Unicode name, an empty file, an empty folder, a
# 100 MB file of mixed data, a read-only file, links, times to the 100 ns, stored and PPM
# (plain and solid), a comment, an installer (module first), the archive never added to itself.
# Usage: host_kiv_roundtrip.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv=$(cd "$1" && pwd)/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
# Same tree: names, types, contents, modification times (to the nanosecond the system
# keeps; the archive carries 100 ns) and the owner's write bit.
same_tree() {
  python3 - "$1" "$2" <<'EOF'
import os, sys, stat
a, b = sys.argv[1], sys.argv[2]
def walk(root):
    out = {}
    for d, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(d, n)
            st = os.lstat(p)
            rel = os.path.relpath(p, root)
            data = None
            if stat.S_ISREG(st.st_mode):
                with open(p, 'rb') as f: data = f.read()
            out[rel] = (stat.S_ISDIR(st.st_mode), data, st.st_mtime_ns // 100, bool(st.st_mode & stat.S_IWUSR))
    return out
x, y = walk(a), walk(b)
ok = True
for k in sorted(set(x) | set(y)):
    if k not in x or k not in y:
        print("  only in one tree:", k); ok = False; continue
    if x[k][:2] != y[k][:2]: print("  differs:", k); ok = False
    if x[k][2] != y[k][2]: print("  time differs:", k, x[k][2], y[k][2]); ok = False
    if x[k][3] != y[k][3]: print("  write bit differs:", k); ok = False
sys.exit(0 if ok else 1)
EOF
}

# --- the source tree ---
mkdir -p src/app/bin/deep src/app/empty_dir
printf 'hello\n' > src/app/readme.txt
: > src/app/empty.bin
printf 'Grüße, 世界\n' > 'src/app/Grüße 世界.txt'
printf 'config=1\n' > src/app/bin/deep/settings.ini
python3 - src/app/bin/big.dat <<'EOF'
import random, sys
# 100 MB of mixed data: text, runs, counters and noise in 1 MiB stretches.
r = random.Random(7)
with open(sys.argv[1], 'wb') as f:
    for i in range(100):
        k = i % 4
        if k == 0: f.write(r.randbytes(1 << 20))
        elif k == 1: f.write((b'The quick brown fox %d jumps over the lazy dog.\n' % i) * 22310 + b'x' * 6)
        elif k == 2: f.write(bytes([i]) * (1 << 20))
        else: f.write(bytes(range(256)) * 4096)
EOF
printf 'locked\n' > src/app/locked.txt
chmod a-w src/app/locked.txt
touch -d '2019-03-04 05:06:07.123456789' src/app/readme.txt
touch -d '2001-02-03 04:05:06.5' src/app/empty_dir
touch -d '2010-10-10 10:10:11' src/app/bin/deep
ln -s readme.txt src/app/link_to_file
ln -s bin src/app/link_to_folder
ln -s gone src/app/broken_link

"$kiv" a -q -m0 stored.kiv src/app > add.log 2>&1; rc=$?
check "add stored: exit 0" [ $rc -eq 0 ]
check "add: link to a folder skipped with a notice" grep -q 'not following the link to a folder' add.log
check "add: broken link skipped with a notice" grep -q 'skipping the broken link' add.log
check "add: no temporary file left" [ -z "$(ls | grep '\.tmp$')" ]

"$kiv" t -q stored.kiv > /dev/null 2>&1
check "test stored: exit 0" [ $? -eq 0 ]
"$kiv" x -q stored.kiv out1 > x.log 2>&1; rc=$?
check "extract into a new folder: exit 0" [ $rc -eq 0 ]
# The expected tree: links to files become files with the target's content, links to folders
# and broken links are absent.
cp -a src expect && rm expect/app/link_to_folder expect/app/broken_link expect/app/link_to_file
cp -p src/app/readme.txt expect/app/link_to_file
check "stored round trip: tree, contents, times, write bits" same_tree expect/app out1/app

# --- the listing ---
"$kiv" l stored.kiv > list.txt; rc=$?
check "list: exit 0" [ $rc -eq 0 ]
check "list: readme with size, time and CRC" grep -Eq '^\.\.\.\.A +6 +6 +100% 2019-03-04 05:06:07 [0-9A-F]{8} stored app\\readme\.txt$' list.txt
crc=$(python3 -c 'import zlib;print("%08X"%zlib.crc32(open("src/app/readme.txt","rb").read()))')
check "list: CRC of readme" grep -q " $crc stored app\\\\readme.txt" list.txt
check "list: read-only file marked R" grep -Eq '^\.R\.\.A .* app\\locked\.txt$' list.txt
check "list: empty folder marked D" grep -Eq '^D\.\.\.\. +0 +0 +-- .* app\\empty_dir$' list.txt
check "list: Unicode name" grep -q 'app\\Grüße 世界.txt' list.txt
big=$(stat -c %s src/app/bin/big.dat)
total=$(find src/app -type f -printf '%s\n' | awk '{s+=$1} END {print s + 6}')  # + the linked file
check "list: 100 MB file" grep -Eq " $big +$big +100% .*app\\\\bin\\\\big\\.dat\$" list.txt
check "list: total line" grep -Eq "^ +$total +$total +100% 7 files, 4 folders\$" list.txt
# a folder's entry follows its contents
order=$(grep -n -E 'app\\bin\\deep\\settings.ini$|app\\bin\\deep$' list.txt | cut -d: -f1 | tr '\n' ' ')
check "list: folder after its contents" [ "$(echo $order | awk '{print ($1 < $2)}')" = 1 ]

# --- PPM, plain and solid (without the big file: PPM is slow) ---
rm -rf out2 out3 expect/app/bin/big.dat
mv src/app/bin/big.dat big.dat
python3 -c 'import sys; sys.stdout.write("".join("line %d of a text that packs well\n" % i for i in range(20000)))' > src/app/bin/text.txt
cp -p src/app/bin/text.txt expect/app/bin/text.txt
touch -r src/app/bin expect/app/bin
"$kiv" a -q -m0 stored2.kiv src/app > /dev/null 2>&1
"$kiv" a -q --ppm=6:8 ppm.kiv src/app > /dev/null 2>&1
check "add PPM: exit 0" [ $? -eq 0 ]
check "add PPM: smaller than stored" [ "$(stat -c %s ppm.kiv)" -lt "$(stat -c %s stored2.kiv)" ]
check "list PPM: text packed, method m3/29" grep -Eq 'm3/29 +app\\bin\\text.txt' <("$kiv" l ppm.kiv)
check "list PPM: tiny file stored (packing did not pay)" grep -q ' stored app\\readme.txt' <("$kiv" l ppm.kiv)
"$kiv" x -q ppm.kiv out2 > /dev/null 2>&1
check "PPM round trip" same_tree expect/app out2/app
"$kiv" a -q -s --ppm solid.kiv src/app > /dev/null 2>&1
check "list solid: marked solid" grep -q '(solid)' <("$kiv" l solid.kiv)
"$kiv" x -q solid.kiv out3 > /dev/null 2>&1
check "solid PPM round trip" same_tree expect/app out3/app

# --- no level given: -m3 ---
"$kiv" a -q -m3 m3.kiv src/app > /dev/null 2>&1
"$kiv" a -q dflt.kiv src/app > /dev/null 2>&1
check "add without -m: the same archive as -m3" cmp -s m3.kiv dflt.kiv

# --- LZ (-m3), solid ---
"$kiv" a -q -m3 -s lz.kiv src/app > /dev/null 2>&1
check "add LZ solid: exit 0" [ $? -eq 0 ]
check "list LZ: text packed with method m3/29" grep -Eq 'm3/29 +app\\bin\\text.txt' <("$kiv" l lz.kiv)
"$kiv" x -q lz.kiv out5 > /dev/null 2>&1
check "LZ solid round trip" same_tree expect/app out5/app

# --- filters: x86 code through E8/E8E9 and a table through delta, each decoded back ---
mkdir -p filt
dll=$(ls /usr/lib/x86_64-w64-mingw32/lib/*.dll 2>/dev/null | head -1)
[ -n "$dll" ] || dll=$(ls /usr/lib/wine/x86_64-windows/*.dll 2>/dev/null | head -1)
[ -n "$dll" ] && cp "$dll" filt/code.dll || head -c 300000 "$kiv" > filt/code.dll
python3 -c "import struct,sys; sys.stdout.buffer.write(b''.join(struct.pack('<HH', i*3 & 0xFFFF, 1000 + i) for i in range(60000)))" > filt/table.bin
for f in e8 e8e9 delta:4; do
  name=$(echo "$f" | tr ':' '_')
  "$kiv" a -q -m3 --filter=$f "filt-$name.kiv" filt > /dev/null 2>&1
  check "add with --filter=$f: exit 0" [ $? -eq 0 ]
  "$kiv" t "filt-$name.kiv" > /dev/null 2>&1
  check "test with --filter=$f: exit 0" [ $? -eq 0 ]
  "$kiv" x -q "filt-$name.kiv" "outf-$name" > /dev/null 2>&1
  check "filter $f round trip" cmp -s filt/code.dll "outf-$name/filt/code.dll"
  check "filter $f round trip (table)" cmp -s filt/table.bin "outf-$name/filt/table.bin"
done
"$kiv" a -q -m3 --filter=bogus bad.kiv filt > /dev/null 2>&1
check "unknown filter: usage error 7" [ $? -eq 7 ]
"$kiv" a -q -m0 --filter=e8 bad.kiv filt > /dev/null 2>&1
check "filter without an LZ level: usage error 7" [ $? -eq 7 ]

# --- "." adds the contents at the top; the archive inside the walked folder is left out ---
mkdir -p self && printf 'one\n' > self/one.txt && touch -d '2020-01-01 00:00:00' self/one.txt
(cd self && "$kiv" a -q self.kiv . > /dev/null 2>&1 && "$kiv" a -q self.kiv . > /dev/null 2>&1)
check "self: archive made twice in the walked folder" [ -f self/self.kiv ]
check "self: the archive is not inside itself" [ "$("$kiv" l self/self.kiv | grep -c ' self.kiv$')" = 0 ]
check "self: contents at the top" grep -q ' stored one.txt$' <("$kiv" l self/self.kiv)
"$kiv" a -q self/self.kiv self/self.kiv > self.log 2>&1; rc=$?
check "self: naming the archive itself is refused" [ $rc -ne 0 ]
check "self: the refused run left the old archive" grep -q 'one.txt' <("$kiv" l self/self.kiv)

# --- a failed add leaves nothing behind ---
"$kiv" a -q new.kiv src/app missing_thing > miss.log 2>&1; rc=$?
check "missing source: exit 6" [ $rc -eq 6 ]
check "missing source: no archive, no temporary file" [ -z "$(ls | grep -E '^new\.kiv')" ]

# --- comment and installer module ---
printf ';The script\nTitle=Demo\nSilent=1\n' > script.txt
head -c 5000 /dev/urandom > module.bin
"$kiv" a -q --comment script.txt --sfx module.bin setup.exe src/app/readme.txt > /dev/null 2>&1
check "installer: exit 0" [ $? -eq 0 ]
check "installer: module first" cmp -n 5000 module.bin setup.exe
check "installer: comment block stored" python3 - setup.exe <<'EOF'
import sys
d = open(sys.argv[1], 'rb').read()
at = d.find(b'Kiv!\x1a\x07\x00')
sys.exit(0 if at == 5000 and d.find(b'CMT;The script\nTitle=Demo\nSilent=1\n', at) > 0 else 1)
EOF
check "installer: listed with comment" grep -q 'with a comment' <("$kiv" l setup.exe)
"$kiv" x -q setup.exe out4 > /dev/null 2>&1
check "installer: extracts" cmp src/app/readme.txt out4/readme.txt

exit $fail
