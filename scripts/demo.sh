#!/usr/bin/env bash
# Shows the module at work under wine64: the bundled example (examples/demo-app: a small
# program folder and a script with Title, Text and License) is packed into an installer with
# the host kiv tool and run, driven from outside by the dialog driver as a user would: the
# licence is accepted and Install pressed. Screenshots of each window are saved as PNG files.
# Then the worked example of the publisher's guide (examples/installer) is installed with /s.
# KIV_DEMO_BUILD names another win64 build folder (default build/win64), KIV_DEMO_KIV another
# host kiv tool (default build/host/kiv).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/${KIV_DEMO_BUILD:-build/win64}
module=$build/kivsfx.exe
kiv=${KIV_DEMO_KIV:-$root/build/host/kiv}
work=$root/build/demo
screens=$root/build/screens
rm -rf "$work"; mkdir -p "$work/out" "$screens"

iconv -f UTF-8 -t GBK examples/demo-app/script.txt > "$work/script.txt"
(cd examples/demo-app/files && "$kiv" a -q -m3 --sfx "$module" --comment "$work/script.txt" "$work/setup.exe" -- *)
echo "[demo] packed build/demo/setup.exe ($(stat -c %s "$work/setup.exe") bytes) from examples/demo-app"
shot() { echo "shot Z:$(echo "$work/$1.bmp" | tr / '\\')"; }
echo "[demo] running it under wine64: accept the licence, press Install"
set +e
# Wine's error channel goes to build/demo/wine.log, shown when the run fails.
(cd "$work/out" && WINEDEBUG=${WINEDEBUG:-err+all} "$root/scripts/wine-run.sh" "$build/kivdrive.exe" \
   "window 许可协议|60000" "$(shot demo-licence)" "click 1" \
   "window 演示程序安装|30000" "$(shot demo-start)" "click 1" "exit 0|120000" -- "$work/setup.exe" 2> "$work/wine.log") \
   | tr -d '\r' | sed 's/^/  /'
rc=${PIPESTATUS[0]}
set -e
echo "[demo] driver exit code: $rc (0: the windows came as expected and the installer ended with 0)"
for s in demo-licence demo-start; do
  if [ -f "$work/$s.bmp" ]; then
    python3 scripts/bmp_to_png.py "$work/$s.bmp" "$screens/$s.png"
    echo "[demo] screenshot: build/screens/$s.png"
  fi
done
echo "[demo] extracted tree:"
(cd "$work/out" && find . -mindepth 1 | sort | while IFS= read -r p; do
  if [ -d "$p" ]; then echo "  $p/"; else echo "  $p ($(stat -c %s "$p") bytes)"; fi
done)
if diff -r examples/demo-app/files "$work/out" >/dev/null; then
  echo "[demo] the extracted tree matches the packed files"
else
  echo "[demo] the extracted tree differs from the packed files"
  [ "$rc" -ne 0 ] || rc=1
fi
# The publisher's guide's worked example (examples/installer): installed silently under the
# program folder, with a desktop shortcut, its setup program run at the end.
echo "[demo] the worked example (examples/installer/script.txt) installed silently with /s"
(cd examples/installer/files && "$kiv" a -q -m3 --sfx "$module" --comment ../script.txt "$work/example.exe" -- *)
prefix=${WINEPREFIX:-$root/build/wineprefix}
installed="$prefix/drive_c/Program Files/Lumdex Demo"
rm -rf "$installed"; rm -f "$prefix/drive_c/users/"*/Desktop/Lumdex*.lnk
set +e
(cd "$work/out" && WINEDEBUG=${WINEDEBUG:-err+all} "$root/scripts/wine-run.sh" "$build/kivdrive.exe" \
   "finish 120000" -- "$work/example.exe" /s 2>> "$work/wine.log") | tr -d '\r' | sed 's/^/  /'
erc=${PIPESTATUS[0]}
set -e
echo "[demo] worked example exit code: $erc"
# The installer does not wait for its setup program (only temporary mode does).
for _ in $(seq 1 100); do [ -f "$installed/setup-ran.txt" ] && break; sleep 0.1; done
for f in demo.bat readme.txt setup-ran.txt; do
  if [ -f "$installed/$f" ]; then echo "[demo]   Program Files/Lumdex Demo/$f"; else echo "[demo]   missing: Program Files/Lumdex Demo/$f"; erc=1; fi
done
# Wine maps the user's Desktop to a folder of the Unix home: follow its link.
link=$(find -L "$prefix/drive_c/users/"*/Desktop -maxdepth 1 -name 'Lumdex*.lnk' 2>/dev/null | head -1 || true)
if [ -n "$link" ]; then echo "[demo]   desktop shortcut: ${link#"$prefix/"}"; else echo "[demo]   missing: the desktop shortcut"; erc=1; fi
[ "$erc" -eq 0 ] || [ "$rc" -ne 0 ] || rc=$erc
if [ "$rc" -ne 0 ]; then
  echo "[demo] FAILED; Wine's error channel (build/demo/wine.log), last lines:"
  tail -n 40 "$work/wine.log" | sed 's/^/  /'
fi
exit "$rc"
