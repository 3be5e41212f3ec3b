# Shared by the shell tests (sourced, not a test of its own): fail=0 and
#   check NAME CONDITION...   prints ok or FAIL for the condition and sets fail=1 on FAIL.
fail=0
check() {
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}
