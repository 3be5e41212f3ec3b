#!/usr/bin/env bash
# Installers signed after packing, as a publisher signs them: `kiv a --sfx kivsfx.exe`, then an
# Authenticode signature (osslsigncode, a throw-away certificate) appended after the archive.
# The signature verifies with that certificate as the trusted root and fails once one byte of
# the archive is changed; `kiv x` and the installer run with /s under wine64 bring every file
# back byte for byte with exit code 0. The same for a volume set whose first part (the
# installer) is signed: the installer reads its archive, then the next volumes beside it.
# Usage: win_sfx_signed.sh WIN64_BUILD_DIR SOURCE_DIR
# The installers are packed by the host kiv tool (KIV_HOST_TOOL, default SOURCE_DIR/build/host/kiv).
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup win_sfx_signed "$1" "$2"
for tool in openssl osslsigncode; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (bash scripts/install-deps.sh)"; exit 1; }
done
check "a signing certificate is made" make_signing_key "$work"

# The source tree: a nested folder, text that packs well, noise that does not.
tree=$work/tree
mkdir -p "$tree/app/bin" "$tree/说明"
for i in $(seq 1 3000); do echo "line $i: the quick brown fox jumps over the lazy dog"; done \
  > "$tree/app/readme.txt"
head -c 150000 /dev/urandom > "$tree/app/bin/noise.bin"
printf '中文\r\n' > "$tree/说明/读我.txt"
stamp_times "$tree"

# Runs an installer with /s in a fresh folder; sets rc.
run_installer() {  # INSTALLER FOLDER
  rm -rf "$2"; mkdir -p "$2"
  (cd "$2" && sfx_run "$1" /s > /dev/null 2>&1)
  rc=$?
}
# kiv x into a fresh folder; sets rc.
kiv_extract() {  # ARCHIVE FOLDER
  rm -rf "$2"; mkdir -p "$2"
  (cd "$2" && "$kiv" x -y "$1" > /dev/null 2>&1)
  rc=$?
}

# --- one installer ---
(cd "$tree" && "$kiv" a -q -m3 --sfx "$module" "$work/inst.exe" app 说明) > /dev/null 2>&1
check "kiv packs the installer" test -s "$work/inst.exe"
unsigned=$(stat -c %s "$work/inst.exe")
check "the installer is signed" sign_installer "$work" "$work/inst.exe"
check "signing appends the signature after the archive" test "$(stat -c %s "$work/inst.exe")" -gt "$unsigned"
check "the signature verifies" signature_verifies "$work" "$work/inst.exe"
# The signature covers the archive: one byte of it changed and it no longer verifies.
cp "$work/inst.exe" "$work/tampered.exe"
printf 'X' | dd of="$work/tampered.exe" bs=1 seek=$((unsigned - 100)) conv=notrunc status=none
check "a changed archive byte breaks the signature" bash -c "! osslsigncode verify -CAfile '$work/sign.crt' -in '$work/tampered.exe' > /dev/null 2>&1"
kiv_extract "$work/inst.exe" "$work/kiv-one"
check "kiv x of the signed installer exits 0 (got $rc)" test "$rc" -eq 0
check "kiv x of the signed installer reproduces the tree" same_tree "$tree" "$work/kiv-one"
run_installer "$work/inst.exe" "$work/run-one"
check "the signed installer exits 0 (got $rc)" test "$rc" -eq 0
check "the signed installer reproduces the tree" same_tree "$tree" "$work/run-one"

# --- a volume set, its first part signed ---
mkdir -p "$work/vol"
volume=$(( $(stat -c %s "$module") + 65536 ))
(cd "$tree" && "$kiv" a -q -m0 -v "$volume" --sfx "$module" "$work/vol/set.exe" app 说明) > /dev/null 2>&1
check "the set has two parts" test -f "$work/vol/set.part1.exe" -a -f "$work/vol/set.part2.kiv" \
  -a ! -f "$work/vol/set.part3.kiv"
check "the first part is signed" sign_installer "$work" "$work/vol/set.part1.exe"
check "the first part's signature verifies" signature_verifies "$work" "$work/vol/set.part1.exe"
kiv_extract "$work/vol/set.part1.exe" "$work/kiv-vol"
check "kiv x of the signed set exits 0 (got $rc)" test "$rc" -eq 0
check "kiv x of the signed set reproduces the tree" same_tree "$tree" "$work/kiv-vol"
# Run from the set's own folder: the next volume lies beside the installer.
(cd "$work/vol" && sfx_run set.part1.exe /s > /dev/null 2>&1)
rc=$?
rm -f "$work/vol/set.part1.exe" "$work/vol/set.part2.kiv"
check "the signed set's installer exits 0 (got $rc)" test "$rc" -eq 0
check "the signed set's installer reproduces the tree" same_tree "$tree" "$work/vol"

echo "$passed passed, $failed failed"
exit $fail
