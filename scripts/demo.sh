#!/usr/bin/env bash
# Starts the module under wine64 and shows what it did: an installer is packed with the host
# kiv tool (the module first, then the archive) and run silently in an empty folder.
# KIV_DEMO_BUILD names another win64 build folder (default build/win64), KIV_DEMO_KIV another
# host kiv tool (default build/host/kiv).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${KIV_DEMO_BUILD:-build/win64}
module=$root/$build/kivsfx.exe
kiv=${KIV_DEMO_KIV:-$root/build/host/kiv}
work=build/demo
rm -rf "$work"; mkdir -p "$work/bare" "$work/files/docs/手册" "$work/out"
echo "[demo] starting $build/kivsfx.exe /s under wine64 (no archive inside: nothing to extract)"
set +e
(cd "$work/bare" && "$root/scripts/wine-run.sh" "$module" /s)
rc=$?
set -e
echo "[demo] module exit code: $rc"

# A small installer: a few files in nested folders, one with a Chinese name.
printf 'Lumdex SFX demo\r\n' > "$work/files/readme.txt"
printf '安装说明\r\n' > "$work/files/docs/手册/说明.txt"
seq 1 2000 > "$work/files/docs/numbers.txt"
(cd "$work/files" && "$kiv" a -q --ppm --sfx "$module" "$root/$work/setup.exe" readme.txt docs)
echo "[demo] packed $work/setup.exe ($(stat -c %s "$work/setup.exe") bytes); running it with /s in $work/out"
set +e
(cd "$work/out" && "$root/scripts/wine-run.sh" "$root/$work/setup.exe" /s)
rc=$?
set -e
echo "[demo] installer exit code: $rc"
echo "[demo] extracted tree:"
(cd "$work/out" && find . -mindepth 1 | sort | while IFS= read -r p; do
  if [ -d "$p" ]; then echo "  $p/"; else echo "  $p ($(stat -c %s "$p") bytes)"; fi
done)
if diff -r "$work/files" "$work/out" >/dev/null; then
  echo "[demo] the extracted tree matches the packed files"
else
  echo "[demo] the extracted tree differs from the packed files"
fi
