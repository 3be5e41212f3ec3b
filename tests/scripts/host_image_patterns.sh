#!/usr/bin/env bash
# The post-link check of the module image: it passes an image without the searched patterns
# (parts of them included) and fails, naming the pattern and its offset, on an image that holds
# the archive marker (its first six bytes are enough: the translation block search stops there)
# or the translation block marker, wherever in the file it stands.
# Usage: host_image_patterns.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
checker=$2/scripts/check_image_patterns.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

image() {  # NAME PYTHON_BYTES_EXPRESSION
  python3 -c "import sys; open(sys.argv[1], 'wb').write($2)" "$work/$1"
}
passes() { python3 "$checker" "$work/$1" 2>"$work/$1.err"; }
fails_at() {  # NAME OFFSET: exit 1 and the offset named
  python3 "$checker" "$work/$1" 2>"$work/$1.err"
  [ $? -eq 1 ] && grep -q "offset $2" "$work/$1.err"
}

image clean       "b'MZ' + bytes(range(256)) * 64 + b'Kiv!\\x1a' + b'**messages**' + b'***message*'"
image archive     "b'MZ' + bytes(1000) + b'Kiv!\\x1a\\x07\\x00' + bytes(100)"
image archive6    "b'MZ' + bytes(3000) + b'Kiv!\\x1a\\x07'"
image table       "b'\\x00' * 70000 + b'***messages**' + b'\\x00'"
image archiveEnd  "b'Kiv!\\x1a\\x07\\x00'"

check "an image without the patterns passes" passes clean
check "the archive marker is found" fails_at archive 1002
check "six bytes of the archive marker are enough" fails_at archive6 3002
check "the translation block marker is found" fails_at table 70000
check "a marker at offset 0 is found" fails_at archiveEnd 0
python3 "$checker" "$work/none" 2>/dev/null; rc=$?
check "a missing image is a usage error (2), not a pass" test $rc -eq 2
exit $fail
