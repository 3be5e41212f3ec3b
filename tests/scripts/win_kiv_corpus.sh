#!/usr/bin/env bash
# The corpus of the host round trips packed as installers (LZ solid with the E8 filter, and
# LZ non-solid, and the best level solid) and extracted by the module with /s under wine64.
set -u
build=$1; src=$2
kiv=$src/build/host/kiv
module=$build/kivsfx.exe
if [ ! -x "$kiv" ]; then echo "FAIL: the host kiv ($kiv) is not built"; exit 1; fi
. "$src/tests/scripts/corpus_common.sh"
. "$src/tests/scripts/check_common.sh"
work=$(mktemp -d); trap 'keep_evidence "$work"; rm -rf "$work"' EXIT
cd "$work"
make_corpus corpus
fail=0
for mode in "-m3 -s --filter=e8" "-m4" "-m5 -s"; do
  name=$(echo "$mode" | tr -d ' =:-')
  "$kiv" a -q $mode --sfx "$module" "$name.exe" corpus > add.log 2>&1 || { echo "FAIL add $mode"; cat add.log; fail=1; continue; }
  mkdir -p "out-$name"
  # The log keeps Wine's error channel and the module's own log lines (its debug channel).
  (cd "out-$name" && WINEDEBUG=err+all,warn+debugstr "$src/scripts/wine-run.sh" "$build/kivdrive.exe" \
     "finish 300000" -- "$work/$name.exe" /s) > "$name.log" 2>&1
  rc=$?
  if [ $rc -ne 0 ]; then echo "FAIL $mode: module exit $rc"; fail=1; continue; fi
  if diff -r corpus "out-$name/corpus" > /dev/null; then echo "ok   $mode installer"; else echo "FAIL $mode: tree differs"; fail=1; fi
done
exit $fail
