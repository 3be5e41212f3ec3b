#!/usr/bin/env bash
# kiv x over a hand-built archive whose entries come from Unix-type hosts (3, 4, 5): their
# permission bits are not applied as attributes, so a 0755 file or a 0555 folder does not come
# out read-only; an entry of host 2 keeps its stored read-only attribute.
# Usage: host_kiv_host_attributes.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv_setup "$1"

PYTHONPATH=$scripts python3 - <<'EOF'
from kiv_bytes import *
# Permission bits as hosts 3 to 5 store them; 0755 read as attributes would be read-only.
write_archive('hosts.kiv',
    entry('h3.sh', b'three', host=3, attrs=0o100755),
    entry('h4.sh', b'four', host=4, attrs=0o100755),
    entry('h5.sh', b'five', host=5, attrs=0o100755),
    folder('d3', host=3, attrs=0o40555),
    entry('d3\\in.txt', b'inside', host=3, attrs=0o100644),
    entry('h2ro.txt', b'read-only', host=2, attrs=0x21))
EOF

# Owner write permission by the mode bits (test -w is always true for root).
writable() { [ -n "$(find "$1" -maxdepth 0 -perm -u+w)" ]; }
read_only() { [ -e "$1" ] && ! writable "$1"; }

"$kiv" x -y hosts.kiv h > h.log 2>&1; rc=$?
check "hosts 3-5: exit 0 (got $rc)" [ $rc -eq 0 ]
for n in h3.sh h4.sh h5.sh d3/in.txt; do
  check "hosts 3-5: $n is a plain writable file" writable "h/$n"
done
check "hosts 3-5: a folder of host 3 is writable" writable h/d3
check "host 2: the stored read-only attribute is kept" read_only h/h2ro.txt

exit $fail
