#!/usr/bin/env bash
# Starts the module under wine64 and shows what it did.
# KIV_DEMO_BUILD names another win64 build folder (default build/win64).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${KIV_DEMO_BUILD:-build/win64}
module=$root/$build/kivsfx.exe
work=build/demo
rm -rf "$work"; mkdir -p "$work"
echo "[demo] starting $build/kivsfx.exe /s under wine64"
set +e
(cd "$work" && "$root/scripts/wine-run.sh" "$module" /s)
rc=$?
set -e
echo "[demo] module exit code: $rc"
