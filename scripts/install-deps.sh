#!/usr/bin/env bash
# Installs the Debian 12 packages the builds, tests, benchmarks and fuzzers need, and the
# tools that build and boot the 32-bit test machine (scripts/vm32/).
# Idempotent: asks apt only for what is missing.
set -euo pipefail
pkgs=(cmake ninja-build ccache g++ clang libclang-rt-14-dev python3
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      wine64 wine xvfb xauth x11-utils xdotool fonts-wqy-zenhei
      libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libssl-dev
      bzip2 xz-utils zstd locales openssl osslsigncode
      qemu-system-x86 debootstrap e2fsprogs)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "[deps] all ${#pkgs[@]} packages present"
else
  echo "[deps] installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then echo "[deps] run as root to install packages" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "[deps] done"
fi
# Wine maps file names through the Unix locale: the Chinese UTF-8 locale (code page 936 in
# Wine) must exist for non-ASCII names to survive. It is listed in /etc/locale.gen, since every
# later locale-gen (package installs run it) rebuilds the locale archive from that list alone.
if ! grep -qx 'zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
  echo "[deps] adding zh_CN.UTF-8 to /etc/locale.gen"
  echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
fi
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "[deps] generating the zh_CN.UTF-8 locale"
  locale-gen >/dev/null
fi
