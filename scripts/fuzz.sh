#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into build/fuzz and runs each for
# the given number of seconds (default 15) from its seed corpus under fuzz/corpus/<subject>,
# as many at once as there are cores.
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
jobs=${KIV_JOBS:-$(nproc)}
# One target per core at a time: each runs its full time, the whole run takes less.
fuzz_one() { # target
  local t=$1 name subject corpus seeds=()
  name=$(basename "$t"); subject=${name#fuzz_}
  corpus=build/fuzz/corpus/$subject; mkdir -p "$corpus"
  [ -d "fuzz/corpus/$subject" ] && seeds=("fuzz/corpus/$subject")
  echo "[fuzz] $name for ${secs}s"
  rm -f "build/fuzz/$name.failed"
  "$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 || touch "build/fuzz/$name.failed"
}
for t in build/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$t" &
done
wait
fail=0
for t in build/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  if [ -f "build/fuzz/$name.failed" ]; then
    echo "[fuzz] $name FAILED:"; tail -40 "build/fuzz/$name.log"; fail=1
  fi
done
exit $fail
