#!/usr/bin/env bash
# Runs a Windows program under wine64 with the project's private prefix and settings: no
# Mono/Gecko download offers, code page 936 (zh_CN), quiet. Every script starts Wine through
# this file (the CMake emulator of build/win64 too).
#
#   wine-run.sh PROGRAM ARGS...   runs the program; its exit code is this script's
#   wine-run.sh --hold            starts the prefix's Wine server for good under this display
#                                 (a run of many programs: no server or service restarts)
#   wine-run.sh --end             ends a held server, or waits until the server has exited;
#                                 call it before taking away a display that programs ran under
#
# Wine and displays. The first program of a Wine server starts the desktop process, which
# opens the display of that moment and keeps it for the server's whole life; every later
# program of the same server makes its windows through it. A program that joins a server whose
# display has gone (a server started without a display, or under an Xvfb that has since ended;
# it lingers for seconds after its last program) gets no display driver
# ("nodrv_CreateWindow"), and an installer ends before its first window. So:
#   - nothing runs without a display: with DISPLAY unset, an Xvfb is started for the call
#     (prefix creation included) and the server is waited for before that Xvfb ends;
#   - the prefix records the display its current server was started under (display name and
#     the X server's process id, since display numbers are reused), and a program started under
#     any other display first waits until that server has exited;
#   - prefix creation and its one-time settings run under the same lock and display, and are
#     finished (server exited) before the first program starts.
# A server that exits after its last program shuts the prefix's services down and the next
# program starts them again; a program that starts while they go ("start_rpcss Failed to open
# service manager") races with that shutdown. A run of many programs holds one server instead.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEARCH=win64
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
say() { echo "wine-run.sh: $*" >&2; }

if [ "${1:-}" = "--end" ]; then
  if [ -f "$WINEPREFIX.held" ]; then
    "$server" -k 2>/dev/null
    rm -f "$WINEPREFIX.held"
  fi
  "$server" -w 2>/dev/null
  exit 0
fi
# Without the locale Wine cannot create non-ASCII file names; say so instead of letting every
# test fail with "cannot create".
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  say "the zh_CN.UTF-8 locale is missing (bash scripts/install-deps.sh makes it)"
  exit 125
fi
if [ -z "${DISPLAY:-}" ]; then
  [ "${1:-}" != "--hold" ] || { say "--hold needs the display the programs will use (DISPLAY)"; exit 2; }
  if [ -n "${KIV_NO_XVFB:-}" ]; then say "no display (DISPLAY is unset and KIV_NO_XVFB is set)"; exit 125; fi
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" env KIV_OWN_DISPLAY=1 bash "$0" "$@"
fi
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

# The display's identity: its name and, for a local X server, the process id in its lock file.
display_id() {
  local n=${DISPLAY#*:}; n=${n%%.*}
  echo "$DISPLAY $(tr -dc '0-9' < "/tmp/.X$n-lock" 2>/dev/null)"
}
mkdir -p "$WINEPREFIX"
record=$WINEPREFIX/.kiv-display
here=$(display_id)
# The lease: every program holds it shared while it runs (Wine's processes inherit it, so a
# lingering server may hold it a little longer); changing the display takes it exclusively.
exec 9>> "$WINEPREFIX.lease"
{
  flock 8
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    flock 9
    "$server" -w 2>/dev/null
    "$wine" wineboot -i >/dev/null 2>&1 || { say "wineboot -i failed for $WINEPREFIX"; exit 125; }
  fi
  # Wine draws the window frames itself (no window manager runs on Xvfb), so that screenshots
  # of the dialogs show their captions. Set once per prefix; the marker is written once the
  # server that took the value has exited (Wine writes user.reg then).
  if [ ! -f "$WINEPREFIX/.kiv-configured" ]; then
    flock 9
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 \
      || { say "cannot set the X11 driver's Managed value"; exit 125; }
    "$server" -w 2>/dev/null
    touch "$WINEPREFIX/.kiv-configured"
  fi
  # A server held before (by a run that never called --end) keeps the lease for good: a new
  # --hold ends it before anything waits for the lease.
  if [ "${1:-}" = "--hold" ] && [ -f "$WINEPREFIX.held" ]; then
    "$server" -k 2>/dev/null
    rm -f "$WINEPREFIX.held"
  fi
  if [ "$(cat "$record" 2>/dev/null)" != "$here" ]; then
    # Programs of another display (or none) end, and their server exits, before this one starts.
    flock 9
    "$server" -w 2>/dev/null
    echo "$here" > "$record"
  fi
  if [ "${1:-}" = "--hold" ]; then
    # A server still running (a program of this display, or one lingering after it) goes
    # first. The held server keeps the lease (fd 9) until --end ends it; the set-up lock
    # (fd 8) is not its to keep.
    flock 9
    "$server" -w 2>/dev/null
    flock -s 9
    "$server" -p 8>&- || { say "cannot start the Wine server"; exit 125; }
    touch "$WINEPREFIX.held"
    # The prefix's services and its desktop process live as long as the held server, and keep
    # the output of the program that started them open: a caller that reads a program's output
    # to its end (ctest) would wait for them. So they start here, writing nowhere.
    "$wine" wineboot </dev/null >/dev/null 2>&1 8>&- || { say "cannot start the prefix's services"; exit 125; }
    exit 0
  fi
  flock -s 9
} 8> "$WINEPREFIX.lock"

"$wine" "$@"
rc=$?
if [ -n "${KIV_OWN_DISPLAY:-}" ]; then
  # The Xvfb started for this call ends with it: the server must not outlive it.
  "$server" -w 2>/dev/null
fi
exit $rc
