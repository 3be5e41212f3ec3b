#!/usr/bin/env bash
# kiv x onto a full disk: a 1 MiB tmpfs where the first file (600,000 bytes) fits and the
# second does not. The first file is kept whole, the second is reported as a write error
# ("文件 %s 写入错误。磁盘可能已满" in the zh_CN locale, the English text otherwise) and
# deleted, kiv ends with 5, and the entry after it is neither reported nor written. Stored
# data (a hand-built archive) and LZ data (our packer) are both written through the same
# output file.
# The tmpfs is mounted in a private mount namespace (unshare -m), so it goes away with the
# run even when the test is killed. Without the right to mount (not root, no unshare) the
# test is skipped with exit 77.
# Usage: host_kiv_full_disk.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv_setup "$1"

if [ "$(id -u)" -ne 0 ] || ! command -v unshare > /dev/null ||
   ! unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$work" 2>/dev/null; then
  echo "skip: mounting a small tmpfs needs root and unshare (the CI runs as root)"
  exit 77
fi

# The sources: 600,000 bytes of noise each (the disk holds one, not two), and a small file.
head -c 600000 /dev/urandom > one.bin
head -c 600000 /dev/urandom > two.bin
printf 'three\n' > three.txt
PYTHONPATH=$scripts python3 - <<'EOF'
from kiv_bytes import entry, write_archive
write_archive('stored.kiv', entry('one.bin', open('one.bin', 'rb').read()),
              entry('two.bin', open('two.bin', 'rb').read()),
              entry('three.txt', b'three\n'))
EOF
# Text that packs well: 2.3 MB of it in a few tens of KB, far more than the disk holds.
for i in $(seq 1 60000); do echo "line $i of the text that packs well"; done > two.txt
"$kiv" a -q -m3 lz.kiv one.bin two.txt three.txt > /dev/null 2>&1 || { echo "FAIL kiv a -m3"; exit 1; }

# Extracts ARCHIVE onto a fresh 1 MiB tmpfs under LANG; leaves out.txt, err.txt, rc.txt and
# the disk's contents (name and SHA-256 of every file) in NAME.list.
extract_onto_small_disk() {  # NAME ARCHIVE LANG
  mkdir -p "disk-$1"
  unshare -m sh -c '
    mount -t tmpfs -o size=1m tmpfs "$1" || exit 99
    cd "$1" && LANG=$4 LC_ALL=$4 "$2" x -y "$3" > "$5.out" 2> "$5.err"
    echo $? > "$5.rc"
    find . -type f -exec sha256sum {} + | sort -k 2 > "$5.list"
  ' sh "$work/disk-$1" "$kiv" "$work/$2" "$3" "$work/$1"
}

sha() { sha256sum "$1" | cut -d' ' -f1; }

# Cases: NAME | archive | locale | second file | the message for it
cases=(
  "stored|stored.kiv|zh_CN.UTF-8|two.bin|文件 two.bin 写入错误。磁盘可能已满"
  "lz|lz.kiv|C|two.txt|Write error in the file two.txt. The disk may be full"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name archive lang second message <<< "$c"
  extract_onto_small_disk "$name" "$archive" "$lang"
  check "$name: exit code 5 (got $(cat "$name.rc"))" [ "$(cat "$name.rc")" = 5 ]
  check "$name: the first file is kept whole, the second is gone" \
    [ "$(cat "$name.list")" = "$(sha one.bin)  ./one.bin" ]
  check "$name: the write error names the second file" grep -qF "$message" "$name.err"
  check "$name: the entry after it is not reported" bash -c "! grep -q three '$name.out'"
  check "$name: the second file was started" grep -qx "$second" "$name.out"
done

echo "$passed passed, $failed failed"
exit $fail
