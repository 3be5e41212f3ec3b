#!/usr/bin/env bash
# kiv x keeps to the destination folder it is given, whatever its name: the retry with a
# cleaned name cleans only the entry's part of the path (":" is legal in a folder name here),
# and a destination whose name is not UTF-8 receives Unicode-named entries itself.
# Usage: host_kiv_destination.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv_setup "$1"

PYTHONPATH=$scripts python3 - <<'EOF'
from kiv_bytes import *
write_archive('clean.kiv', entry('f.txt', b'plain'), entry('ab:c.txt', b'colon'))
write_archive('uni.kiv', entry('é.txt', b'unicode', flags=UNICODE_NAME),
              entry('sub\\ü.txt', b'deeper', flags=UNICODE_NAME))
EOF

# --- the retry with a cleaned name stays in the destination ---
# Targets that cannot be created (a folder holds each name) force the retry.
mkdir -p 'sz/q:x/f.txt' 'sz/q:x/ab:c.txt'
"$kiv" x -y clean.kiv 'sz/q:x' > sz.log 2>&1; rc=$?
check "cleaned name: exit 9 for the failed create (got $rc)" [ $rc -eq 9 ]
check "cleaned name: nothing beside the destination" [ "$(ls sz)" = 'q:x' ]
check "cleaned name: an entry whose name is safe is not retried elsewhere" \
  bash -c "[ -d 'sz/q:x/f.txt' ] && [ \$(find sz -type f | wc -l) -eq 1 ]"
check "cleaned name: the unsafe name is cleaned inside the destination" \
  bash -c "[ \"\$(cat 'sz/q:x/ab_c.txt')\" = colon ]"

# --- a destination whose name is not UTF-8 ---
bad=$'u\xff'
"$kiv" x -y uni.kiv "$bad" > u.log 2>&1; rc=$?
check "non-UTF-8 destination: exit 0 (got $rc)" [ $rc -eq 0 ]
check "non-UTF-8 destination: the files are inside it" \
  bash -c "[ \"\$(cat \"\$1/é.txt\")\" = unicode ] && [ \"\$(cat \"\$1/sub/ü.txt\")\" = deeper ]" _ "$bad"
check "non-UTF-8 destination: no other folder made" \
  bash -c "[ \$(find . -maxdepth 1 -name 'u*' -type d | wc -l) -eq 1 ]"

exit $fail
