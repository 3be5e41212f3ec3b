# Shared by the host tests that read the built modules (sourced, not a test of its own):
#   find_modules SOURCE_DIR   sets found=(...) to build/win32/kivsfx.exe (the release module)
#                             and build/win64/kivsfx.exe, or the paths in KIV_MODULES
#                             (separated by spaces). A module that is not built is a failure
#                             when KIV_REQUIRE_MODULES is set (the test command sets it);
#                             otherwise, when none is built, the test is skipped (exit 77).
. "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
find_modules() {
  local m list=${KIV_MODULES:-"$1/build/win32/kivsfx.exe $1/build/win64/kivsfx.exe"}
  found=()
  for m in $list; do
    if [ -f "$m" ]; then found+=("$m")
    elif [ -n "${KIV_REQUIRE_MODULES:-}" ]; then echo "FAIL missing module $m"; fail=1
    else echo "skip: $m is not built"; fi
  done
  if [ ${#found[@]} -eq 0 ] && [ $fail -eq 0 ]; then exit 77; fi
}
