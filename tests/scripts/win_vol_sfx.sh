#!/usr/bin/env bash
# A module installer split into three volumes (`kiv a --sfx kivsfx.exe -v SIZE`), in number
# style (inst.part1.exe, inst.part2.kiv, inst.part3.kiv) and in extension style (inst.exe,
# inst.k00, inst.k01), run with /s under wine64 from its own folder: every file comes back
# byte for byte with exit code 0, the large one read across both volume boundaries. With the
# middle volume missing the prompt asks for it; after Cancel the run ends with 1 and leaves no
# partial file.
# Usage: win_vol_sfx.sh WIN64_BUILD_DIR SOURCE_DIR
# The installers are packed by the host kiv tool (KIV_HOST_TOOL, default SOURCE_DIR/build/host/kiv).
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup win_vol_sfx "$1" "$2"

# The source tree: a random file that must span all three volumes, a text file and a folder.
mkdir -p "$work/src/docs"
moduleSize=$(stat -c %s "$module")
volume=$((moduleSize + 65536))
head -c $((volume + volume / 2 + 65536)) /dev/urandom > "$work/src/big.bin"
seq 1 2000 > "$work/src/docs/list.txt"

# Runs the installer with /s in its own folder (the volumes lie beside it); sets rc.
run_installer() {  # FOLDER INSTALLER
  (cd "$1" && sfx_run "$2" /s > /dev/null 2>&1)
  rc=$?
}

same_files() {  # FOLDER: the extracted files equal the sources
  cmp -s "$work/src/big.bin" "$1/big.bin" && cmp -s "$work/src/docs/list.txt" "$1/docs/list.txt"
}

# Number style.
mkdir -p "$work/num"
(cd "$work/num" && "$kiv" a -q -m0 --sfx "$module" -v "$volume" inst.exe ../src/big.bin ../src/docs > pack.log 2>&1)
check "number-style set packed" test -f "$work/num/inst.part1.exe" -a -f "$work/num/inst.part2.kiv" \
  -a -f "$work/num/inst.part3.kiv" -a ! -f "$work/num/inst.part4.kiv"
rm -f "$work/num/pack.log"
run_installer "$work/num" inst.part1.exe
check "number-style installer exit code 0 (got $rc)" test "$rc" -eq 0
check "number-style installer extracts every file" same_files "$work/num"

# Extension style.
mkdir -p "$work/ext"
(cd "$work/ext" && "$kiv" a -q -m0 --sfx "$module" -v "$volume" --old-volume-names inst.exe ../src/big.bin ../src/docs > /dev/null 2>&1)
check "extension-style set packed" test -f "$work/ext/inst.exe" -a -f "$work/ext/inst.k00" \
  -a -f "$work/ext/inst.k01" -a ! -f "$work/ext/inst.k02"
run_installer "$work/ext" inst.exe
check "extension-style installer exit code 0 (got $rc)" test "$rc" -eq 0
check "extension-style installer extracts every file" same_files "$work/ext"

# The middle volume missing: the next-volume prompt asks for it, a silent run too; Cancel
# there ends the run with 1 and leaves no partial file.
mkdir -p "$work/miss"
cp "$work/num/inst.part1.exe" "$work/num/inst.part3.kiv" "$work/miss/"
(cd "$work/miss" && WINEDEBUG=err+all,warn+debugstr "$src/scripts/wine-run.sh" "$build/kivdrive.exe" \
   "window 需要下一压缩卷|60000" "click 2" "finish 60000" -- inst.part1.exe /s > miss.log 2>&1)
rc=$?
check "missing volume exit code 1 (got $rc)" test "$rc" -eq 1
check "missing volume leaves no partial file" test ! -e "$work/miss/big.bin"

[ $fail -eq 0 ] && echo "win_vol_sfx: all passed" || echo "win_vol_sfx: FAILED"
exit $fail
