#!/usr/bin/env bash
# Installers made with `kiv a --sfx kivsfx.exe`, run with /s under wine64 in an empty folder:
# a tree with nested folders, Unicode names (inside and outside code page 936), an empty file,
# an empty folder and a 100 MB file comes back byte for byte with its modification times and
# exit code 0, stored and compressed; so does a file 484 characters deep, while an entry name
# too long for the name buffers gives 9 and leaves nothing; a damaged entry gives 3 and leaves
# no file; the module without an archive gives 1 and creates nothing.
# Usage: win_sfx_extract.sh WIN64_BUILD_DIR SOURCE_DIR
# The installers are packed by the host kiv tool (KIV_HOST_TOOL, default SOURCE_DIR/build/host/kiv).
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup win_sfx_extract "$1" "$2"

# Runs an installer with /s in a fresh empty folder; sets rc. The module's log lines (the
# debug channel) are kept in $work/NAME.log and shown when something fails.
run_installer() {  # NAME INSTALLER [FOLDER]
  local name=$1 installer=$2 folder=${3:-$work/out-$1}
  rm -rf "$folder"; mkdir -p "$folder"
  (cd "$folder" && WINEDEBUG=warn+debugstr sfx_run "$installer" /s \
     >/dev/null 2>"$work/$name.raw")
  rc=$?
  grep -a 'OutputDebugStringA' "$work/$name.raw" > "$work/$name.log" 2>/dev/null
  return 0
}
show_log() { [ -s "$work/$1.log" ] && sed 's/^/    /' "$work/$1.log"; return 0; }

# --- the source tree ---
tree=$work/tree
mkdir -p "$tree/app/bin/deep/deeper" "$tree/app/empty folder" "$tree/中文目录"
printf 'hello\r\n' > "$tree/app/readme.txt"
: > "$tree/app/empty.bin"
printf '中文内容\n' > "$tree/中文目录/说明.txt"
printf 'outside 936\n' > "$tree/app/สวัสดี Привет 😀.txt"
printf 'config=1\n' > "$tree/app/bin/deep/deeper/settings.ini"
# 100 MB: 1 MiB stretches of noise and of zeros, alternating.
for i in $(seq 1 50); do
  head -c 1048576 /dev/urandom
  head -c 1048576 /dev/zero
done > "$tree/app/bin/big.dat"
stamp_times "$tree"

# --- stored installer ---
(cd "$tree" && "$kiv" a -q -m0 --sfx "$module" "$work/stored.exe" app 中文目录) >/dev/null
check "kiv packs the stored installer" test -s "$work/stored.exe"
run_installer stored "$work/stored.exe"
check "stored installer exits 0 (got $rc)" test "$rc" -eq 0
check "stored installer reproduces the tree" same_tree "$tree" "$work/out-stored"
[ "$rc" -eq 0 ] || show_log stored
check "stored installer logs no error" bash -c "! grep -q 'kivsfx error' '$work/stored.log'"

# --- compressed installers: PPM, and LZ when the tool has it ---
small=$work/small
mkdir -p "$small/docs/sub" "$small/空"
for i in $(seq 1 3000); do echo "line $i: the quick brown fox jumps over the lazy dog $((i % 17))"; done \
  > "$small/docs/text.txt"
head -c 300000 /dev/urandom > "$small/docs/sub/noise.bin"
cat "$small/docs/text.txt" "$small/docs/text.txt" > "$small/docs/sub/twice.txt"
printf '说明\n' > "$small/docs/读我 😀.txt"
touch -m -d "2022-07-08 09:10:11.2345678" "$small/docs/text.txt" "$small/docs/sub/noise.bin" \
  "$small/docs/sub/twice.txt" "$small/docs/读我 😀.txt"
touch -m -d "2022-07-01 01:02:03.4" "$small/docs/sub" "$small/docs" "$small/空"
(cd "$small" && "$kiv" a -q --ppm --sfx "$module" "$work/ppm.exe" docs 空) >/dev/null
run_installer ppm "$work/ppm.exe"
check "PPM installer exits 0 (got $rc)" test "$rc" -eq 0
check "PPM installer reproduces the tree" same_tree "$small" "$work/out-ppm"
[ "$rc" -eq 0 ] || show_log ppm
(cd "$small" && "$kiv" a -q -m3 --sfx "$module" "$work/lz.exe" docs 空) >/dev/null 2>&1
lzrc=$?
if [ "$lzrc" -eq 7 ]; then
  echo "skip LZ installer: kiv a -m3 is not available in this build"
else
  check "kiv packs the LZ installer (got $lzrc)" test "$lzrc" -eq 0
  run_installer lz "$work/lz.exe"
  check "LZ installer exits 0 (got $rc)" test "$rc" -eq 0
  check "LZ installer reproduces the tree" same_tree "$small" "$work/out-lz"
  [ "$rc" -eq 0 ] || show_log lz
fi

# --- damaged data: one byte of a stored file's data flipped ---
one=$work/one
mkdir -p "$one"
for i in $(seq 1 200); do printf 'PAYLOAD-%05d-abcdefghijklmnopqrstuvwxyz\n' "$i"; done > "$one/payload.txt"
(cd "$one" && "$kiv" a -q -m0 --sfx "$module" "$work/damaged.exe" payload.txt) >/dev/null
offset=$(grep -obaF 'PAYLOAD-00100-' "$work/damaged.exe" | head -1 | cut -d: -f1)
if [ -z "$offset" ]; then
  check "payload found in the damaged installer" false
else
  printf 'X' | dd of="$work/damaged.exe" bs=1 seek=$((offset + 3)) conv=notrunc status=none
  run_installer damaged "$work/damaged.exe"
  check "damaged installer exits 3 (got $rc)" test "$rc" -eq 3
  check "damaged installer leaves no file" test -z "$(ls -A "$work/out-damaged")"
  check "damaged installer logs a CRC line" grep -q 'kivsfx error' "$work/damaged.log"
fi

# --- long paths: a file 484 characters below the destination (14 folders) comes back; an
# entry name longer than the name buffers (1130 characters, hand-built) is reported as not
# created (exit 9), leaves nothing behind, and the entries around it are extracted ---
deep=$work/deep
deepFolder=$deep
for i in $(seq -w 1 14); do deepFolder=$deepFolder/folder-$i-abcdefghijklmnopqrstuv; done
mkdir -p "$deepFolder"
printf 'deep data\r\n' > "$deepFolder/file-at-the-bottom.txt"
printf 'top\n' > "$deep/top.txt"
stamp_times "$deep"
(cd "$deep" && "$kiv" a -q -m3 --sfx "$module" "$work/deep.exe" folder-01-abcdefghijklmnopqrstuv top.txt) >/dev/null
run_installer deep "$work/deep.exe"
check "deep installer exits 0 (got $rc)" test "$rc" -eq 0
check "deep installer reproduces the 484-character path" same_tree "$deep" "$work/out-deep"
[ "$rc" -eq 0 ] || show_log deep
PYTHONPATH="$src/tests/scripts" python3 - "$work/toolong.kiv" <<'PY'
import sys
from kiv_bytes import entry, write_archive
name = '\\'.join('folder-%02d-abcdefghijklmnopqrstuv' % i for i in range(1, 35)) + '\\file.txt'
assert len(name) == 1130
write_archive(sys.argv[1], entry('first.txt', b'first\n'), entry(name, b'deep data\n'),
              entry('last.txt', b'last\n'))
PY
cat "$module" "$work/toolong.kiv" > "$work/toolong.exe"
run_installer toolong "$work/toolong.exe"
check "too long a name: exit 9 (got $rc)" test "$rc" -eq 9
check "too long a name: the entries around it are extracted, nothing else" \
  test "$(cd "$work/out-toolong" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./first.txt ./last.txt "
check "too long a name: a create error is logged" grep -q 'kivsfx error' "$work/toolong.log"

# --- the module without an archive: nothing to extract ---
run_installer bare "$module"
check "module without an archive exits 1 (got $rc)" test "$rc" -eq 1
check "module without an archive creates nothing" test -z "$(ls -A "$work/out-bare")"

exit $fail
