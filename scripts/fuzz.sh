#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into build/fuzz and runs each for
# the given number of seconds (default 15) from its seed corpus under fuzz/corpus/<subject>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
secs=${1:-15}
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f build/fuzz/CMakeCache.txt ]; then
  echo "[fuzz] configuring build/fuzz"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz "${gen[@]}" -DKIV_FUZZ=ON >/dev/null
fi
cmake --build build/fuzz -j "${KIV_JOBS:-$(nproc)}"
fail=0
for t in build/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t"); subject=${name#fuzz_}
  corpus=build/fuzz/corpus/$subject; mkdir -p "$corpus"
  seeds=(); [ -d "fuzz/corpus/$subject" ] && seeds=("fuzz/corpus/$subject")
  echo "[fuzz] $name for ${secs}s"
  if ! "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1; then
    echo "[fuzz] $name FAILED:"; tail -40 "build/fuzz/$name.log"; fail=1
  fi
done
exit $fail
