#!/usr/bin/env bash
# The module under wine64 with /s, over a hand-built archive whose entries come from
# Unix-type hosts (3, 4, 5): their permission bits are not applied as attributes, so a 0755
# file or a 0555 folder does not come out read-only; an entry of host 2 keeps its stored
# read-only attribute.
# Usage: win_sfx_host_attributes.sh WIN64_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup win_sfx_host_attributes "$1" "$2"
scripts=$src/tests/scripts

# The installer: the module image, then the archive (found after the image).
PYTHONPATH=$scripts python3 - "$module" "$work/hosts.exe" <<'EOF' || exit 1
import sys
from kiv_bytes import *
module, out = sys.argv[1:]
image = open(module, 'rb').read()
if len(image) > 524272:
    sys.exit('the module is too large to carry an appended archive: %d bytes' % len(image))
archive = archive_bytes(
    entry('h3.sh', b'three', host=3, attrs=0o100755),
    entry('h4.sh', b'four', host=4, attrs=0o100755),
    entry('h5.txt', b'five', host=5, attrs=0o100644),
    folder('d3', host=3, attrs=0o40555),
    entry('d3\\in.txt', b'inside', host=3, attrs=0o100755),
    entry('h2ro.txt', b'read-only', host=2, attrs=0x21))
open(out, 'wb').write(image + archive)
EOF

out=$work/out
mkdir -p "$out"
(cd "$out" && sfx_run "$work/hosts.exe" /s > /dev/null 2>&1)
rc=$?
check "installer exits 0 (got $rc)" test "$rc" -eq 0
# Wine shows the read-only attribute as missing write permission.
has_write_bits() { [ -n "$(find "$1" -maxdepth 0 -perm /222)" ]; }
for n in h3.sh h4.sh h5.txt d3/in.txt; do
  check "$n extracted and not read-only" eval "[ -f '$out/$n' ] && has_write_bits '$out/$n'"
done
check "folder of host 3 not read-only" has_write_bits "$out/d3"
check "host 2 keeps its read-only attribute" eval "[ -f '$out/h2ro.txt' ] && ! has_write_bits '$out/h2ro.txt'"
chmod -R u+w "$out" 2>/dev/null

exit $fail
