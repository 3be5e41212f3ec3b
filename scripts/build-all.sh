#!/usr/bin/env bash
# Configures and builds the three builds (host, win64, win32). Idempotent: an existing
# build folder is only brought up to date.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${KIV_JOBS:-$(nproc)}
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
configure() { # folder, extra args...
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "[build] configuring $dir"
    cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
}
configure build/host
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win64.cmake
configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-win32.cmake
for b in host win64 win32; do
  echo "[build] building build/$b"
  cmake --build "build/$b" -j "$jobs"
done
if [ -f build/win32/kivsfx.exe ]; then
  size=$(stat -c %s build/win32/kivsfx.exe)
  # The limit itself is checked by the module's link (KIV_MODULE_SIZE_LIMIT in CMakeLists.txt).
  echo "[build] 32-bit module build/win32/kivsfx.exe: $size bytes ($((size / 1024)) KiB)"
fi
