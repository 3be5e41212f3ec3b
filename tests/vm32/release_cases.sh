#!/usr/bin/env bash
# The shipping module, build/win32/kivsfx.exe, run by 32-bit Wine inside the 32-bit test
# machine (scripts/vm32/run.sh), all cases in one boot. Installers packed on the host with
# `kiv a --sfx` run with /s in an empty folder; on the host the extracted trees are compared
# with their sources (names, contents, modification times to the 100 ns) and the exit codes
# with the expected ones:
#   stored, LZ with the E8E9 and the delta filter, solid LZ, PPM, names in code page 936,
#   three volumes, a file 484 characters deep, an installer and the first part of a volume
#   set signed after packing (osslsigncode): the tree comes back, exit code 0;
#   entries encrypted, and headers encrypted, with the password prompt answered by OK on an
#   empty field (the driver's answer): 1 with no file written, and 255 with nothing written
#   (the prompts with a typed password are dialog cases);
#   a flipped byte in stored data: 3 and no file left; the module alone: 1 and nothing made.
# Usage: release_cases.sh [SOURCE_DIR]   (default: this clone; needs build/host and build/win32)
set -u
src=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
. "$src/tests/scripts/installer_common.sh"
installer_setup release_cases "$src/build/win32" "$src"
share=$work/share
trees=$work/trees
mkdir -p "$share/inst" "$trees"
SECONDS=0

# --- source trees ---
# main: nested and empty folders, an empty file, text, noise, names in code page 936.
t=$trees/main
mkdir -p "$t/app/bin/deep/deeper" "$t/app/empty folder" "$t/中文目录"
printf 'hello\r\n' > "$t/app/readme.txt"
: > "$t/app/empty.bin"
printf '中文内容\n' > "$t/中文目录/说明.txt"
printf 'config=1\n' > "$t/app/bin/deep/deeper/settings.ini"
for i in $(seq 1 4000); do echo "line $i: the quick brown fox jumps over the lazy dog $((i % 17))"; done \
  > "$t/app/bin/text.txt"
head -c 200000 /dev/urandom > "$t/app/bin/noise.bin"
cat "$t/app/bin/text.txt" "$t/app/bin/text.txt" > "$t/app/bin/deep/twice.txt"
stamp_times "$t"
# code: x86 code for the E8/E8E9 filter (this module and the host tool) and a table of
# 32-bit records for the delta filter.
t=$trees/code
mkdir -p "$t/bin" "$t/data"
cp "$module" "$t/bin/module.bin"
head -c 400000 "$kiv" > "$t/bin/tool.bin"
python3 -c "import struct,sys; sys.stdout.buffer.write(b''.join(struct.pack('<HH', i*3 & 0xFFFF, 1000 + i) for i in range(60000)))" \
  > "$t/data/table.bin"
stamp_times "$t"
# cn: every name Chinese (inside code page 936), with full-width punctuation.
t=$trees/cn
mkdir -p "$t/安装程序/子目录（一）" "$t/空目录"
printf '说明文字\r\n' > "$t/安装程序/说明.txt"
for i in $(seq 1 500); do echo "数据 $i"; done > "$t/安装程序/子目录（一）/数据・表.csv"
printf '读我\n' > "$t/读我。txt"
stamp_times "$t"
# vol: a random file that must span all three volumes, and a text file.
t=$trees/vol
mkdir -p "$t/docs"
volume=$(( $(stat -c %s "$module") + 65536 ))
head -c $((volume + volume / 2 + 65536)) /dev/urandom > "$t/big.bin"
seq 1 2000 > "$t/docs/list.txt"
stamp_times "$t"
# deep: a file 484 characters below the destination, 14 folders down.
t=$trees/deep
d=$t
for i in $(seq -w 1 14); do d=$d/folder-$i-abcdefghijklmnopqrstuv; done
mkdir -p "$d"
printf 'deep data\r\n' > "$d/file-at-the-bottom.txt"
printf 'top\n' > "$t/top.txt"
stamp_times "$t"

# --- installers ---
# Cases: NAME | kiv switches | tree | expected exit code | what must come out
#   tree: the source tree byte for byte; nofile: folders at most; empty: nothing at all.
cases=(
  "stored|-m0|main|0|tree"
  "lz-e8e9|-m3 --filter=e8e9|code|0|tree"
  "lz-delta|-m3 --filter=delta:4|code|0|tree"
  "solid|-m3 -s|main|0|tree"
  "ppm|--ppm=8:16|main|0|tree"
  "chinese|-m3|cn|0|tree"
  "volumes|-m0 -v$volume|vol|0|tree"
  "signed|-m3|main|0|tree"
  "signed-volumes|-m0 -v$volume|vol|0|tree"
  "deep|-m3|deep|0|tree"
  "encrypted|-m3 -psecret|main|1|nofile"
  "encrypted-headers|-m3 -hpsecret|main|255|empty"
)
: > "$share/cases.txt"
pack() {  # NAME SWITCHES TREE: packs $share/inst/NAME.exe (or its volumes) from the tree
  local out=$share/inst/$1.exe
  # shellcheck disable=SC2086
  (cd "$trees/$3" && "$kiv" a -q $2 --sfx "$module" "$out" -- *) > "$work/$1.pack" 2>&1
}
for c in "${cases[@]}"; do
  IFS='|' read -r name switches tree expect what <<< "$c"
  pack "$name" "$switches" "$tree"
  check "kiv packs $name (exit $?)" test -s "$share/inst/$name.exe" -o -s "$share/inst/$name.part1.exe"
  installer=inst/$name.exe
  [ -f "$share/$installer" ] || installer=inst/$name.part1.exe
  printf '%s\t%s\n' "$name" "$installer" >> "$share/cases.txt"
done
check "the volume set has three parts" test -f "$share/inst/volumes.part3.kiv" -a ! -f "$share/inst/volumes.part4.kiv"
# Signed after packing, as a publisher signs: the installer, and the first part of a set.
check "a signing certificate is made" make_signing_key "$work"
for f in signed.exe signed-volumes.part1.exe; do
  check "$f is signed" sign_installer "$work" "$share/inst/$f"
  check "$f: the signature verifies" signature_verifies "$work" "$share/inst/$f"
done

# damaged: one byte of a stored file's data flipped.
mkdir -p "$trees/one"
for i in $(seq 1 200); do printf 'PAYLOAD-%05d-abcdefghijklmnopqrstuvwxyz\n' "$i"; done > "$trees/one/payload.txt"
pack damaged -m0 one
offset=$(grep -obaF 'PAYLOAD-00100-' "$share/inst/damaged.exe" | head -1 | cut -d: -f1)
check "payload found in the damaged installer" test -n "$offset"
printf 'X' | dd of="$share/inst/damaged.exe" bs=1 seek=$((${offset:-0} + 3)) conv=notrunc status=none
printf 'damaged\tinst/damaged.exe\n' >> "$share/cases.txt"
cases+=("damaged|||3|nofile")
# bare: the module carries no archive.
cp "$module" "$share/inst/bare.exe"
printf 'bare\tinst/bare.exe\n' >> "$share/cases.txt"
cases+=("bare|||1|empty")
cp "$src/tests/vm32/guest_cases.sh" "$share/run.sh"
# The 32-bit dialog driver, and the dialog cases (packed here, driven inside, checked below).
cp "$src/build/win32/kivdrive.exe" "$share/kivdrive.exe"
. "$src/tests/scripts/dialog_cases.sh"
cp "$src/tests/scripts/dialog_cases.sh" "$share/dialog_cases.sh"
dialog_pack "$module" "$share/dialog" 100000
# The installer actions (tests/scripts/action_cases.sh), with the 32-bit probe program.
cp "$src/build/win32/kivprobe.exe" "$share/kivprobe.exe"
. "$src/tests/scripts/action_cases.sh"
cp "$src/tests/scripts/action_cases.sh" "$share/action_cases.sh"
action_pack "$module" "$share/actions"
echo "[vm32] installers packed in $SECONDS s"

# --- one boot runs them all ---
SECONDS=0
bash "$src/scripts/vm32/run.sh" "$share" "${KIV_VM32_TIMEOUT:-1800}"
vmrc=$?
sed 's/^/    /' "$share/output.log" 2>/dev/null
check "the machine ran every case (exit $vmrc)" test "$vmrc" -eq 0
echo "[vm32] machine run in $SECONDS s"

# --- the results ---
show_log() {  # NAME: the module's log lines of a case
  grep -a 'OutputDebugStringA' "$share/log/$1.raw" 2>/dev/null | head -n 20 | sed 's/^/    /'
}
for c in "${cases[@]}"; do
  IFS='|' read -r name switches tree expect what <<< "$c"
  out=$work/out/$name
  mkdir -p "$out"
  tar -xf "$share/out/$name.tar" -C "$out" 2>/dev/null || rm -rf "$out"
  rc=$(cat "$share/rc/$name" 2>/dev/null || echo none)
  check "$name: exit code $expect (got $rc)" test "$rc" = "$expect"
  case $what in
    tree) check "$name: the tree comes back" same_tree "$trees/$tree" "$out" ;;
    nofile) check "$name: no file written" test -d "$out" -a -z "$(find "$out" -type f 2>/dev/null)" ;;
    empty) check "$name: nothing created" test -d "$out" -a -z "$(ls -A "$out" 2>/dev/null)" ;;
  esac
  [ "$rc" = "$expect" ] || show_log "$name"
done
check "damaged: an error line is logged" grep -qa 'kivsfx error' "$share/log/damaged.raw"
dialog_check "$share/dialog" win32 "$src/build/screens"
action_check "$share/actions" win32 "$src/build/screens"
check "encrypted: an error line is logged" grep -qa 'kivsfx error' "$share/log/encrypted.raw"

echo "$passed passed, $failed failed"
exit $fail
