#!/usr/bin/env bash
# The module starts under wine64 and ends with the same exit code for a range of command lines,
# is a GUI program, and imports only system libraries.
# Usage: win_module_start.sh WIN64_BUILD_DIR SOURCE_DIR
set -u
build=$1
src=$2
module=$build/kivsfx.exe
fail=0
[ -f "$module" ] || { echo "missing $module"; exit 1; }

# Only libraries that the system itself provides (known system DLLs, the side-by-side
# common controls, the C runtime of the system and API sets).
objdump=x86_64-w64-mingw32-objdump
dlls=$("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
  case $dll in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|\
    comctl32.dll|comdlg32.dll|shlwapi.dll|msvcrt.dll|api-ms-win-*.dll) ;;
    *) echo "FAIL: module imports $dll"; fail=1 ;;
  esac
done
echo "imports: $(echo $dlls)"
if ! "$objdump" -p "$module" | grep -q 'Subsystem.*Windows GUI'; then
  echo "FAIL: module is not a GUI program"; fail=1
fi

run() { # expected-code, arguments...
  local expected=$1; shift
  # Through the dialog driver, which answers the error summary and the dialog with OK.
  "$src/scripts/wine-run.sh" "$build/kivdrive.exe" "finish 120000" -- "$module" "$@" >/dev/null 2>&1
  local rc=$? shown="$*"
  if [ "$rc" -ne "$expected" ]; then
    echo "FAIL: kivsfx.exe ${shown:0:60} ended with $rc, expected $expected"; fail=1
  else
    echo "ok: kivsfx.exe ${shown:0:60} -> $rc"
  fi
}
# The bare module carries no archive: whatever the command line, the run extracts nothing
# and ends with 1.
long=$(printf 'x%.0s' $(seq 1 3000))
run 1
run 1 /s
run 1 -s /x
run 1 /a '"b /s"'
run 1 /S /d=C:\\temp
# A switch tail too long for its buffer: the run reports it and ends as a fatal error.
run 2 "/$long" /s
run 1 '"'

# The exit code reaches this script at all: a program that is not there must not pass.
"$src/scripts/wine-run.sh" "$build/no-such-program.exe" >/dev/null 2>&1 && {
  echo "FAIL: wine reported success for a missing program"; fail=1; }

exit $fail
