#!/usr/bin/env bash
# Every test: install what is missing, build the three builds, then the stages:
#   host       the host tests (ctest, build/host)
#   sanitize   the host unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#   win64      the Windows-side tests under wine64 (ctest, build/win64)
#   main       the README's main job from a new Wine prefix, as a new user meets it
#   vm32       the release module's cases in the 32-bit test machine
#   reference  the reference archives (required: a missing suite fails)
#   fuzz       a short fuzzing smoke run
# Usage: bash scripts/test.sh [STAGE...]   (no stage: all of them, in this order)
# A failing Windows-side check keeps its evidence under build/test-logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
all=(host sanitize win64 main vm32 reference fuzz)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all[@]}")
for s in "${stages[@]}"; do
  case " ${all[*]} " in *" $s "*) ;; *) echo "test.sh: unknown stage '$s' (stages: ${all[*]})" >&2; exit 2 ;; esac
done
start=$SECONDS
bash scripts/install-deps.sh
bash scripts/build-all.sh
jobs=${KIV_JOBS:-$(nproc)}
summary=("packages and builds $((SECONDS - start)) s")

stage_host() {
  export KIV_REQUIRE_MODULES=1  # the host tests read installers made with both built modules
  (cd build/host && ctest -j "$jobs" --output-on-failure --timeout 600)
}

# The GoogleTest programs once more with every out-of-bounds access, leak and undefined
# operation ending the program with a report, which fails its test case (the shell tests are
# not registered there: they drive the tool, whose code the programs already cover).
stage_sanitize() {
  if [ ! -f build/sanitize/CMakeCache.txt ]; then
    local gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
    cmake -S . -B build/sanitize "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DKIV_SANITIZE=ON \
      -DKIV_BENCH=OFF >/dev/null
  fi
  cmake --build build/sanitize --target unit_tests -j "$jobs" || return 1
  (cd build/sanitize &&
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:exitcode=86 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87 \
    ctest -j "$jobs" --output-on-failure --timeout 600)
}

# One Xvfb and one Wine server for the whole ctest run: the Xvfb up before the first program
# (a program started before its display answers has no display driver), the server held from
# the start and ended before the Xvfb.
stage_win64() {
  local xvfb_pid= rc=0 n
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 91 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "[test] Xvfb did not start on $DISPLAY"; kill "$xvfb_pid"; return 1; }
  fi
  # One Wine server for the whole run (see scripts/wine-run.sh).
  bash scripts/wine-run.sh --hold || return 1
  (export KIV_NO_XVFB=1; cd build/win64 && ctest -j 1 --output-on-failure --timeout 900) || rc=1
  bash scripts/wine-run.sh --end
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; unset DISPLAY; fi
  return $rc
}

# The main job's demo as a new user runs it: no display given, the Wine prefix made anew.
stage_main() {
  bash scripts/wine-run.sh --end
  rm -rf build/wineprefix build/wineprefix.lock build/wineprefix.lease
  (unset DISPLAY KIV_NO_XVFB; bash scripts/demo.sh)
}

stage_vm32() {
  bash tests/vm32/release_cases.sh "$root"
}

stage_reference() {
  local suite=$root/../shared/reference-archives cases
  if [ ! -f "$suite/check_suite.py" ]; then
    echo "[test] the reference archives are missing: $suite (they lie beside the clone, in shared/)"
    return 1
  fi
  cases=${KIV_SUITE_CASES:-$(tr '\n' ',' < tests/reference-cases.txt | sed 's/,$//')}
  python3 "$suite/check_suite.py" "$suite" "$root/build/host/kiv x -y -p{password} {archive} {dest}" --only "$cases"
}

stage_fuzz() {
  bash scripts/fuzz.sh "${KIV_FUZZ_SECONDS:-15}"
}

declare -A what=([host]="host tests (ctest, build/host)"
  [sanitize]="host unit tests under ASan and UBSan (ctest, build/sanitize)"
  [win64]="Windows-side tests under wine64 (ctest, build/win64)"
  [main]="the main job's demo from a new Wine prefix (scripts/demo.sh)"
  [vm32]="the 32-bit release module in the 32-bit test machine (tests/vm32/release_cases.sh)"
  [reference]="reference archives through build/host/kiv"
  [fuzz]="fuzzing smoke run (scripts/fuzz.sh)")
fail=0
for s in "${stages[@]}"; do
  [ "$s" = fuzz ] && [ -n "${KIV_SKIP_FUZZ:-}" ] && continue
  echo "[test] ${what[$s]}"
  start=$SECONDS
  if "stage_$s"; then r=ok; else r=FAILED; fail=1; fi
  summary+=("$s $r $((SECONDS - start)) s")
  echo "[test] $s: $r after $((SECONDS - start)) s"
done
echo "[test] stages: $(IFS=,; echo "${summary[*]}" | sed 's/,/; /g')"
if [ $fail -ne 0 ]; then echo "[test] FAILED"; exit 1; fi
echo "[test] all passed"
