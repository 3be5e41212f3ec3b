#!/usr/bin/env bash
# Disk space reserved for an output file follows the data, not a declared size alone: under
# a file-size limit of 100 KiB, entries whose data is small but whose declared size is large
# (within the 2048 ratio, so the old rule believed it) extract or fail their CRC check, and
# kiv is never stopped by the limit; a large file whose size is honest is still extracted.
# Usage: host_kiv_reserve.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv_setup "$1"

limit_kib=100
# kiv x under the limit; the exit status of a process the limit stopped is 128 + SIGXFSZ.
limited() { (ulimit -f $limit_kib; exec "$kiv" "$@") > /dev/null 2>&1; }

# Packed data from our packer: 1000 lines (41 KB) compress far below the limit; even a
# reservation of twice the data stays below it.
for i in $(seq 1 1000); do echo "line $i of a text that compresses well"; done > text.txt
"$kiv" a -q -m3 packed.kiv text.txt > /dev/null 2>&1 || { echo "FAIL kiv a -m3"; exit 1; }

PYTHONPATH=$scripts python3 - <<'EOF'
import os
from kiv_bytes import *
# Stored: 100 bytes of data declaring 200,000 (ratio 2000 < 2048).
write_archive('stored.kiv', entry('s.bin', b'x' * 100, unpacked=200000),
              entry('after.txt', b'after'))
# Packed: the packer's entry with its declared size raised to just below 2048 times the
# packed size.
b = open('packed.kiv', 'rb').read()
p = b.find(MARKER) + 7
p += int.from_bytes(b[p + 5:p + 7], 'little')
packed = int.from_bytes(b[p + 7:p + 11], 'little')
open('bigclaim.kiv', 'wb').write(reseal_first_entry(b, packed * 2047))
assert packed * 2047 > 100 * 1024, packed
EOF

limited x -y stored.kiv s; rc=$?
check "stored, declared size beyond the limit: not stopped (exit $rc)" [ $rc -eq 0 ]
check "stored: the file holds the data, no reserved tail" [ "$(cat s/s.bin)" = "$(head -c 100 /dev/zero | tr '\0' x)" ]
check "stored: the next entry is extracted" [ "$(cat s/after.txt 2>/dev/null)" = after ]
limited x -y bigclaim.kiv p; rc=$?
check "packed, declared size beyond the limit: not stopped (exit $rc)" \
  bash -c "[ $rc -eq 0 ] || [ $rc -eq 3 ]"
check "packed: no file beyond the data" bash -c "[ ! -e p/text.txt ] || [ \$(stat -c %s p/text.txt) -le \$(stat -c %s text.txt) ]"
limited x -y packed.kiv q; rc=$?
check "packed, honest size: exit 0 under the limit" [ $rc -eq 0 ]
check "packed, honest size: data back" cmp -s text.txt q/text.txt

exit $fail
