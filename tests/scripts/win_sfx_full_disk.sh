#!/usr/bin/env bash
# The installer with /s under wine64 extracting onto a full disk: a 1 MiB tmpfs mounted as the
# destination (Wine reaches it through drive Z:). When the second file does not fit, the
# write error box ("错误", "文件 two.bin 写入错误。磁盘可能已满", Retry and Cancel) appears:
#   Cancel: the first file is kept whole, the second is deleted, the third is never written,
#     the log holds the error line, the exit code is 5;
#   Retry after the driver has deleted a filler file on the disk: the write is undone and done
#     again, every file comes back byte for byte, the exit code is 0.
# The archives are hand-built (stored data, so the sizes on the disk are exact).
# Mounting needs root (the CI runs as root); otherwise the test is skipped with exit 77.
# Usage: win_sfx_full_disk.sh WIN64_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup win_sfx_full_disk "$1" "$2"
disk=$work/disk
mkdir -p "$disk"
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null; then
  echo "skip: mounting a small tmpfs needs root (the CI runs as root)"
  exit 77
fi
trap 'umount "$disk" 2>/dev/null; keep_evidence "$work"; rm -rf "$work"' EXIT
screens=$src/build/screens
mkdir -p "$screens"
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# cancel: 600,000 + 600,000 bytes, the second never fits 1 MiB.
# retry: 600,000 and 400,000 bytes fit, but not with a 300,000-byte filler beside them.
head -c 600000 /dev/urandom > "$work/one.bin"
head -c 600000 /dev/urandom > "$work/two-cancel.bin"
head -c 400000 /dev/urandom > "$work/two-retry.bin"
PYTHONPATH="$src/tests/scripts" python3 - "$work" <<'PY'
import sys
from kiv_bytes import entry, write_archive
w = sys.argv[1]
one = open(w + '/one.bin', 'rb').read()
for case in ('cancel', 'retry'):
    two = open('%s/two-%s.bin' % (w, case), 'rb').read()
    write_archive('%s/%s.kiv' % (w, case), entry('one.bin', one), entry('two.bin', two),
                  entry('three.txt', b'three\n'))
PY
for case in cancel retry; do cat "$module" "$work/$case.kiv" > "$work/$case.exe"; done

# Runs an installer with /s on the emptied disk through the driver steps given; sets rc and
# keeps the driver's output and the module's log lines in $work/NAME.log.
run_on_disk() {  # NAME STEP...
  local name=$1; shift
  find "$disk" -mindepth 1 -delete
  [ "$name" = retry ] && head -c 300000 /dev/zero > "$disk/filler.bin"
  (cd "$disk" && WINEDEBUG=warn+debugstr "$src/scripts/wine-run.sh" "$build/kivdrive.exe" "$@" \
     -- "$work/$name.exe" /s > "$work/$name.log" 2>&1)
  rc=$?
}

run_on_disk cancel "window 错误|120000" "contains 65535 文件 two.bin 写入错误。磁盘可能已满" \
  "shot $(winpath "$work/full-disk.bmp")" "click 2" "finish 120000"
check "cancel: exit code 5 (got $rc)" test "$rc" -eq 5
check "cancel: the first file is kept whole" cmp -s "$work/one.bin" "$disk/one.bin"
check "cancel: the second file is deleted, the third never written" \
  test "$(cd "$disk" && ls -A | tr '\n' ' ')" = "one.bin "
check "cancel: the log holds the write error" grep -qa 'kivsfx error: .* two.bin' "$work/cancel.log"
[ -f "$work/full-disk.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$work/full-disk.bmp" "$screens/win64-full-disk.png"
check "cancel: screenshot of the write error saved" test -s "$screens/win64-full-disk.png"

run_on_disk retry "window 错误|120000" "contains 65535 two.bin" "delete $(winpath "$disk/filler.bin")" \
  "click 4" "finish 120000"
check "retry: exit code 0 (got $rc)" test "$rc" -eq 0
check "retry: the first file comes back" cmp -s "$work/one.bin" "$disk/one.bin"
check "retry: the second file comes back byte for byte" cmp -s "$work/two-retry.bin" "$disk/two.bin"
check "retry: the third file comes back" test "$(cat "$disk/three.txt" 2>/dev/null)" = three
check "retry: nothing else on the disk" test "$(cd "$disk" && ls -A | tr '\n' ' ')" = "one.bin three.txt two.bin "

echo "$passed passed, $failed failed"
exit $fail
