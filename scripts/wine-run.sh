#!/usr/bin/env bash
# Runs a Windows program under wine64 with the project's private prefix and settings:
# no Mono/Gecko download offers, code page 936 (zh_CN), quiet. Starts Xvfb when no display is set.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEARCH=win64
# Without the locale Wine cannot create non-ASCII file names; say so instead of letting every
# test fail with "cannot create".
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "wine-run.sh: the zh_CN.UTF-8 locale is missing (bash scripts/install-deps.sh makes it)" >&2
  exit 125
fi
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$wine" wineboot -i >/dev/null 2>&1
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
fi
# Wine draws the window frames itself (no window manager runs on Xvfb), so that screenshots
# of the dialogs show their captions. Set once per prefix.
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${KIV_NO_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env KIV_NO_XVFB=1 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$wine" "$@"
fi
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 exec "$wine" "$@"
