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

# keep_evidence DIR: called from a script's EXIT trap before DIR (its work folder) is removed.
# When a check failed, the logs of DIR (what the commands printed, exit codes, Wine's error
# channel: every *.log, *.raw and *.rc file under 1 MiB) are copied to
# build/test-logs/SCRIPT/ (or $KIV_TEST_LOGS/SCRIPT/) and their last lines printed, so that a
# failure that does not come back when run again still leaves something to read.
keep_evidence() {
  [ "$fail" -ne 0 ] || return 0
  local dir=$1 name logs f
  name=$(basename "$0" .sh)
  logs=${KIV_TEST_LOGS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/test-logs}/$name
  rm -rf "$logs"; mkdir -p "$logs"
  (cd "$dir" 2>/dev/null && find . -type f \( -name '*.log' -o -name '*.raw' -o -name '*.rc' \) -size -1024k) |
    while IFS= read -r f; do
      mkdir -p "$logs/$(dirname "$f")"; cp "$dir/$f" "$logs/$f"
      echo "--- $f (last lines; kept in $logs)"; tail -n 15 "$dir/$f"
    done
}
