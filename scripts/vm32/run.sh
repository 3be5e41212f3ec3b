#!/usr/bin/env bash
# run.sh SHARE_DIR [SECONDS]
# Runs SHARE_DIR/run.sh inside the 32-bit test machine, in one boot: as root, in SHARE_DIR
# (mounted in the machine as /share), with Xvfb on DISPLAY=:0 and the machine's 32-bit Wine
# prefix (WINEPREFIX, WINEARCH=win32, no Mono/Gecko, WINEDEBUG=-all); `kiv-wine PROGRAM`
# runs a program with the zh_CN.UTF-8 locale (code page 936), which only Wine gets.
# Leaves run.sh's output in SHARE_DIR/output.log, its exit code in SHARE_DIR/exit-code and
# the machine's console in SHARE_DIR/console.log. The machine is killed after SECONDS
# (default 900). Builds the cached image first if it is missing (scripts/vm32/build-image.sh).
# Exit code: run.sh's, or 125 when the machine could not run it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ -d "${1:-}" ] && [ -f "$1/run.sh" ] || { echo "usage: run.sh SHARE_DIR [SECONDS] (SHARE_DIR/run.sh must exist)" >&2; exit 2; }
image=$(bash "$here/build-image.sh") || { echo "[vm32] no machine image" >&2; exit 125; }
exec bash "$here/boot.sh" "$image" "$1" "${2:-900}"
