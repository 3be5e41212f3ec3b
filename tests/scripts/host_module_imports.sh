#!/usr/bin/env bash
# The modules' load-time imports are system libraries that Windows always loads from the
# system folder (its known DLLs), never from the folder the installer was started from: an
# installer runs from a downloads folder, where a planted DLL with the name of an ordinary
# import would be loaded into it before its first line of code. Other libraries are loaded at
# run time by full path (platform/SystemLibrary.h). Checked for both modules.
# Usage: host_module_imports.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/modules_common.sh"
find_modules "$(cd "$2" && pwd)"
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
# Known DLLs of every Windows version the module runs on (Windows 7 on).
known=" advapi32.dll comdlg32.dll gdi32.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll
 msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll
 setupapi.dll shell32.dll shlwapi.dll user32.dll usp10.dll wldap32.dll ws2_32.dll "

for module in "${found[@]}"; do
  tag=$(basename "$(dirname "$module")")
  imports=$("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  check "$tag: the import table is read" test -n "$imports"
  for dll in $imports; do
    check "$tag: imports $dll, a known DLL" test "${known/ $dll[[:space:]]/}" != "$known"
  done
done
exit $fail
