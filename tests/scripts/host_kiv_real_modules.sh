#!/usr/bin/env bash
# Installers made with the real modules, read by the host tool: kiv l, t and x find the archive
# after each module's own image (the marker search runs over the module's real layout, which a
# stand-in module cannot show) and give the tree back, for a stored, a solid LZ, a PPM, an
# encrypted and a split installer with a script.
# The modules: see modules_common.sh.
# Usage: host_kiv_real_modules.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/modules_common.sh"
kiv=$(cd "$1" && pwd)/kiv
src=$(cd "$2" && pwd)
[ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
find_modules "$src"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p tree/app/bin tree/中文目录
printf 'hello\r\n' > tree/app/readme.txt
printf '中文内容\n' > tree/中文目录/说明.txt
seq 1 40000 > tree/app/numbers.txt
head -c 300000 /dev/urandom > tree/app/bin/noise.bin
: > tree/app/empty.bin
printf ';installer script\nTitle=Real module\nSilent=1\n' > script.txt

for module in "${found[@]}"; do
  tag=$(basename "$(dirname "$module")")
  while IFS='|' read -r name switches; do
    exe=$tag-$name.exe
    # A split installer's first volume holds the module and about 100 KiB of the archive.
    switches=${switches/VOLUME/$(( $(stat -c %s "$module") / 1024 + 100 ))k}
    # shellcheck disable=SC2086
    "$kiv" a -q $switches --comment script.txt --sfx "$module" "$exe" tree > pack.log 2>&1
    check "$tag $name: packs" test $? -eq 0
    [ -f "$exe" ] || exe=$tag-$name.part1.exe
    check "$tag $name: module image first" cmp -s -n "$(stat -c %s "$module")" "$module" "$exe"
    check "$tag $name: listed with its comment" grep -q 'with a comment' <("$kiv" l -p secret "$exe" 2>&1)
    check "$tag $name: tests sound" "$kiv" t -p secret "$exe" > /dev/null 2>&1
    rm -rf out; "$kiv" x -y -p secret "$exe" out > x.log 2>&1
    check "$tag $name: extracts, exit 0" test $? -eq 0
    check "$tag $name: same tree" diff -r tree out/tree
  done <<'CASES'
stored|-m0
solid-lz|-m3 -s
ppm|--ppm=6:16
encrypted|-m2 -psecret
split|-m1 -v VOLUME
CASES
done
exit $fail
