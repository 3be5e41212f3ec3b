#!/usr/bin/env bash
# Starts the module under wine64 and shows what it did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
work=build/demo
rm -rf "$work"; mkdir -p "$work"
echo "[demo] starting build/win64/kivsfx.exe /s under wine64"
set +e
(cd "$work" && "$root/scripts/wine-run.sh" "$root/build/win64/kivsfx.exe" /s)
rc=$?
set -e
echo "[demo] module exit code: $rc"
