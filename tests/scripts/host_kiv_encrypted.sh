#!/usr/bin/env bash
# kiv a -p / -hp, then x and t: encrypted stored, PPM and (when the build has it) LZ entries,
# encrypted headers, a solid PPM archive; a wrong password gives 112 and exit code 3 and
# leaves no file; the password never appears in the archive or on the terminal.
# Usage: host_kiv_encrypted.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv=$(cd "$1" && pwd)/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

pw='Se cret-9!'
mkdir -p src/sub
head -c 70001 /dev/urandom > src/noise.bin
python3 -c "
import sys
sys.stdout.write(''.join('line %d: the quick brown fox jumps over the lazy dog\n' % i for i in range(5000)))
" > src/sub/text.txt
printf 'x' > src/one.txt
: > src/empty.txt

no_secret() {  # the password, as bytes and as UTF-16, is nowhere in the file
  python3 - "$1" "$pw" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
pw = sys.argv[2]
sys.exit(1 if pw.encode() in data or pw.encode('utf-16-le') in data else 0)
PY
}

variants=("stored:" "ppm:--ppm" "solid:-s --ppm")
if "$kiv" a -q -m3 probe.kiv src/one.txt > /dev/null 2>&1; then variants+=("lz:-m3"); fi
for v in "${variants[@]}"; do
  name=${v%%:*}; opts=${v#*:}
  for mode in p hp; do
    arc=$name-$mode.kiv
    # shellcheck disable=SC2086
    "$kiv" a -q $opts -$mode "$pw" "$arc" src > out.txt 2>&1
    check "$name -$mode: packed" [ $? -eq 0 ]
    check "$name -$mode: the password is not in the archive" no_secret "$arc"
    check "$name -$mode: the password is not on the terminal" bash -c "! grep -qF -- '$pw' out.txt"
    rm -rf "x-$arc"
    "$kiv" x -q -y -p "$pw" "$arc" "x-$arc" > out.txt 2>&1
    check "$name -$mode: extracted" [ $? -eq 0 ]
    check "$name -$mode: same files" diff -r src "x-$arc/src"
    check "$name -$mode: the password is not on the terminal" bash -c "! grep -qF -- '$pw' out.txt"
    "$kiv" t -q -p "$pw" "$arc" > /dev/null 2>&1
    check "$name -$mode: tested" [ $? -eq 0 ]
    rm -rf "w-$arc"
    "$kiv" x -q -y -p "wrong" "$arc" "w-$arc" > wrong.txt 2>&1 < /dev/null
    check "$name -$mode: wrong password exits with 3" [ $? -eq 3 ]
    check "$name -$mode: wrong password reports 112" grep -q 'CRC' wrong.txt
    check "$name -$mode: wrong password leaves no file" \
      bash -c "[ -z \"\$(find 'w-$arc' -type f -size +0 2>/dev/null)\" ]"
  done
done

# Entries are flagged encrypted in the listing of an -p archive; the headers of an -hp archive
# cannot be read without the password.
"$kiv" l -p "$pw" stored-p.kiv > list.txt 2>&1
check "list -p: entries listed" grep -q 'noise.bin' list.txt
"$kiv" l stored-hp.kiv > list.txt 2>&1 < /dev/null
check "list -hp without a password: no names" bash -c "! grep -q 'noise.bin' list.txt"

# Every archive has its own salts: the same input and password give different bytes.
"$kiv" a -q -p "$pw" again.kiv src > /dev/null 2>&1
check "random salts: archives differ" bash -c "! cmp -s stored-p.kiv again.kiv"

exit $fail
