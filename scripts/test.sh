#!/usr/bin/env bash
# Every test: install what is missing, build the three builds, run the host tests, the host
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows-side
# tests under wine64, the release module's cases in the 32-bit test machine,
# the reference archives, and a short fuzzing smoke run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build-all.sh
jobs=${KIV_JOBS:-$(nproc)}
fail=0

echo "[test] host tests (ctest, build/host)"
export KIV_REQUIRE_MODULES=1  # the host tests read installers made with both built modules
(cd build/host && ctest -j "$jobs" --output-on-failure --timeout 600) || fail=1

# The GoogleTest programs once more with every out-of-bounds access, leak and undefined
# operation ending the program with a report, which fails its test case (the shell tests are
# not registered there: they drive the tool, whose code the programs already cover).
echo "[test] host unit tests under ASan and UBSan (ctest, build/sanitize)"
sanitize_start=$SECONDS
if [ ! -f build/sanitize/CMakeCache.txt ]; then
  gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
  cmake -S . -B build/sanitize "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DKIV_SANITIZE=ON \
    -DKIV_BENCH=OFF >/dev/null
fi
if cmake --build build/sanitize --target unit_tests -j "$jobs"; then
  (cd build/sanitize &&
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:exitcode=86 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=87 \
    ctest -j "$jobs" --output-on-failure --timeout 600) || fail=1
else
  fail=1
fi
echo "[test] the sanitizer build and run took $((SECONDS - sanitize_start)) s"

echo "[test] Windows-side tests under wine64 (ctest, build/win64)"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
fi
export KIV_NO_XVFB=1
(cd build/win64 && ctest -j 1 --output-on-failure --timeout 900) || fail=1
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true

echo "[test] the 32-bit release module in the 32-bit test machine (tests/vm32/release_cases.sh)"
vm32_start=$SECONDS
bash tests/vm32/release_cases.sh "$root" || fail=1
echo "[test] the 32-bit cases took $((SECONDS - vm32_start)) s (machine image built or reused, packing, one boot, comparing)"

suite=$root/../shared/reference-archives
if [ -d "$suite" ] && [ -x build/host/kiv ]; then
  echo "[test] reference archives through build/host/kiv"
  cases=${KIV_SUITE_CASES:-$(cat tests/reference-cases.txt 2>/dev/null | tr '\n' ',' | sed 's/,$//')}
  if [ -n "$cases" ]; then
    python3 "$suite/check_suite.py" "$suite" "$root/build/host/kiv x -y -p{password} {archive} {dest}" --only "$cases" || fail=1
  fi
fi

if [ -z "${KIV_SKIP_FUZZ:-}" ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  bash scripts/fuzz.sh "${KIV_FUZZ_SECONDS:-15}" || fail=1
fi

if [ $fail -ne 0 ]; then echo "[test] FAILED"; exit 1; fi
echo "[test] all passed"
