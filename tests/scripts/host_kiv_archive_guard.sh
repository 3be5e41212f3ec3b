#!/usr/bin/env bash
# kiv x never writes over the archive it reads: an entry named like the archive, like one of
# its volumes, or like a link to it in the destination, and a folder entry of that name, are
# refused (110, exit 9) without a question, the archive stays byte for byte as it was (its
# attributes too), and the other entries are extracted.
# Usage: host_kiv_archive_guard.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
# kiv speaks English outside a Chinese locale: the messages checked here are its English ones.
export LC_ALL=C.UTF-8
kiv_setup "$1"

PYTHONPATH=$scripts python3 - <<'EOF'
from kiv_bytes import *
write_archive('self.kiv', entry('self.kiv', b'not the archive'), entry('after.txt', b'ok'))
# Number-style volumes (main block flags: volume, named by number); the first volume holds an
# entry named like the second.
write_archive('set.part1.kiv', entry('set.part2.kiv', b'not a volume'), entry('b.txt', b'b'),
              main_flags=0x0011)
write_archive('set.part2.kiv', entry('c.txt', b'c'), main_flags=0x0011)
write_archive('link.kiv', entry('alias.kiv', b'through a link'), entry('next.txt', b'n'))
write_archive('dirself.kiv', folder('dirself.kiv'), entry('z.txt', b'z'))
EOF

# Owner write permission by the mode bits (test -w is always true for root).
read_only() { [ -e "$1" ] && [ -z "$(find "$1" -maxdepth 0 -perm -u+w)" ]; }

mkdir -p s && cp self.kiv s/ && cp self.kiv self.orig
(cd s && "$kiv" x -y self.kiv . > ../s.log 2>&1); rc=$?
check "entry named like the archive: exit 9 (got $rc)" [ $rc -eq 9 ]
check "entry named like the archive: archive untouched" cmp -s s/self.kiv self.orig
check "entry named like the archive: 110 names it" grep -q 'Cannot create .*self.kiv' s.log
check "entry named like the archive: no CRC line" bash -c "! grep -q CRC s.log"
check "entry named like the archive: the next entry is extracted" [ "$(cat s/after.txt 2>/dev/null)" = ok ]
chmod a-w s/self.kiv
(cd s && "$kiv" x -y self.kiv . > /dev/null 2>&1)
check "read-only archive: its attributes are left alone" read_only s/self.kiv
chmod u+w s/self.kiv 2>/dev/null

mkdir -p v && cp set.part1.kiv set.part2.kiv v/ && cp set.part2.kiv part2.orig
(cd v && "$kiv" x -y set.part1.kiv . > ../v.log 2>&1); rc=$?
check "entry named like the next volume: exit 9 (got $rc)" [ $rc -eq 9 ]
check "entry named like the next volume: volume untouched" cmp -s v/set.part2.kiv part2.orig
check "entry named like the next volume: the rest is extracted" [ "$(cat v/b.txt 2>/dev/null)" = b ]

mkdir -p l && cp link.kiv l/ && ln -s link.kiv l/alias.kiv && cp link.kiv link.orig
(cd l && "$kiv" x -y link.kiv . > /dev/null 2>&1); rc=$?
check "link to the archive in the destination: exit 9, archive untouched" \
  eval '[ $rc -eq 9 ] && cmp -s l/link.kiv link.orig && [ "$(cat l/next.txt)" = n ]'

mkdir -p ds && cp dirself.kiv ds/ && cp dirself.kiv dirself.orig
(cd ds && "$kiv" x -y dirself.kiv . > /dev/null 2>&1); rc=$?
check "folder entry named like the archive: exit 9, archive kept" \
  eval '[ $rc -eq 9 ] && cmp -s ds/dirself.kiv dirself.orig && [ "$(cat ds/z.txt)" = z ]'

exit $fail
