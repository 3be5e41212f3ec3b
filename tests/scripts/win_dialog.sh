#!/usr/bin/env bash
# The start dialog of the win64 module under wine64, driven from outside by the dialog driver
# (tests/driver): Install, /s, Cancel before and during extraction, a damaged entry, a
# translation block, the licence, Title, Silent and Overwrite; the prompts (password,
# encrypted headers, next volume, replace and rename); the installer actions (Path,
# SavePath, Browse, Presetup, Setup, Delete, TempMode, Shortcut). Screenshots go to
# build/screens/win64-*.png.
# Usage: win_dialog.sh WIN64_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/installer_common.sh"
installer_setup dialog.work "$1" "$2"
. "$(dirname "$0")/dialog_cases.sh"
. "$(dirname "$0")/action_cases.sh"
[ -f "$build/kivdrive.exe" ] || { echo "FAIL: missing $build/kivdrive.exe"; exit 1; }
dialog_pack "$module" "$work"
dialog_drive "$work" "$build/kivdrive.exe" "$src/scripts/wine-run.sh" win64
dialog_check "$work" win64 "$src/build/screens"
action_pack "$module" "$work/actions"
action_drive "$work/actions" "$build/kivdrive.exe" "$build/kivprobe.exe" "$src/scripts/wine-run.sh" win64
action_check "$work/actions" win64 "$src/build/screens"
echo "$passed passed, $failed failed"
exit $fail
