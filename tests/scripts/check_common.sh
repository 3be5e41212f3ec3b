# Shared by the shell tests (sourced, not a test of its own): fail=0 and
#   check NAME CONDITION...   prints ok or FAIL for the condition and sets fail=1 on FAIL;
# passed and failed count the checks, for a closing "N passed, N failed" line.
fail=0
passed=0
failed=0
check() {
  local name=$1; shift
  if "$@"; then
    echo "ok   $name"; passed=$((passed + 1))
  else
    echo "FAIL $name"; fail=1; failed=$((failed + 1))
  fi
}

# kiv_setup HOST_BUILD_DIR: sets kiv (the host tool) and scripts (this folder, for PYTHONPATH),
# makes a fresh work folder removed on exit (made writable first) and enters it.
kiv_setup() {
  kiv=$(cd "$1" && pwd)/kiv
  scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ -x "$kiv" ] || { echo "missing $kiv"; exit 1; }
  work=$(mktemp -d)
  trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
  cd "$work" || exit 1
}
