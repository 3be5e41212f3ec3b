#!/usr/bin/env bash
# Round trips of a real corpus (x86-64 DLLs, headers, a file larger than the window) through
# kiv a / kiv t / kiv x: LZ levels solid and not (the best ones choosing PPM for text), the
# E8/E8E9 filters, and PPM; and the same input and options packed twice give the same bytes.
set -u
build=$1; src=$2
kiv=$build/kiv
. "$src/tests/scripts/corpus_common.sh"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
make_corpus corpus
echo "corpus: $(du -sb corpus | cut -f1) bytes in $(find corpus -type f | wc -l) files"
fail=0
for mode in "-m1" "-m3" "-m4 -s" "-m5" "-m5 -s" "-m3 -s --filter=e8" "-m2 --filter=e8e9" "-s --ppm=8:32"; do
  name=$(echo "$mode" | tr -d ' =:-')
  "$kiv" a -q $mode "$name.kiv" corpus > add.log 2>&1 || { echo "FAIL add $mode"; cat add.log; fail=1; continue; }
  "$kiv" t "$name.kiv" > /dev/null 2>&1 || { echo "FAIL test $mode"; fail=1; }
  rm -rf out && "$kiv" x -q "$name.kiv" out > /dev/null 2>&1 || { echo "FAIL extract $mode"; fail=1; }
  if diff -r corpus out/corpus > /dev/null; then
    echo "ok   $mode: $(stat -c %s "$name.kiv") bytes"
  else
    echo "FAIL round trip $mode"; fail=1
  fi
done
# Packing is deterministic: a second run gives the same archive.
for mode in "-m5 -s" "-m3"; do
  name=$(echo "$mode" | tr -d ' =:-')
  "$kiv" a -q $mode "again.kiv" corpus > add.log 2>&1 || { echo "FAIL add again $mode"; fail=1; continue; }
  if cmp -s "$name.kiv" again.kiv; then
    echo "ok   $mode packs to the same bytes twice"
  else
    echo "FAIL $mode packs to different bytes on a second run"; fail=1
  fi
  rm -f again.kiv
done
[ $fail -eq 0 ] && echo "corpus round trips passed"
exit $fail
