# The installer actions driven from outside, in the three phases of dialog_cases.sh (sourced by
# win_dialog.sh under wine64 and by tests/vm32/release_cases.sh for the release module):
#   action_pack MODULE DIR            (host) installers, scripts, seeds; the probe program
#                                     (tests/driver/KivProbe.cpp) beside MODULE goes into them
#   action_drive DIR DRIVE PROBE RUN TAG   (anywhere) every case, and the probe's readings
#   action_check DIR TAG SCREENS      (host) the checks
# The cases: Path (program folder, ".\" form, quotes), SavePath across two runs, Browse,
# Presetup and Setup with the switch tail, Delete and its containment, temporary mode (and a
# declined question), shortcuts at the four locations read back through the shell link object.
# dialog_pack and dialog_check expect kiv, src and check() (installer_common.sh).

action_pack() {
  local module=$1 dir=$2 probe
  probe=$(dirname "$module")/kivprobe.exe
  mkdir -p "$dir/tree/app"
  printf 'hello\r\n' > "$dir/tree/app/readme.txt"
  cp "$probe" "$dir/tree/kivprobe.exe"
  act() {  # NAME TEXT [SWITCHES...]: DIR/NAME.exe with the script TEXT (code page 936)
    local name=$1 text=$2; shift 2
    printf '%s' "$text" | iconv -f UTF-8 -t GBK > "$dir/$name.script"
    (cd "$dir/tree" && "$kiv" a -q -m3 "$@" --comment "$dir/$name.script" --sfx "$module" \
       "$dir/$name.exe" -- *) > "$dir/$name.pack" 2>&1
  }
  act path $'Path=Demo App\r\n'
  act pathrel $'Path=".\\sub dir"\r\n'
  act savepath $'SavePath\r\nPath=.\\kiv\\first\r\n'
  act setup $'Path=.\\dest\r\nPresetup=prep record "%sfxname%.pre.txt"\r\nSetup=kivprobe.exe record "%sfxname%.setup.txt"\r\n'
  act delete $'Path=.\\dest\r\nDelete=*.old\r\nDelete=..\\outside.old\r\nDelete=sub\\..\\..\\outside.old\r\nDelete=%KIVTEST_ABSOLUTE%\r\nDelete=C:outside.old\r\n'
  act temp $'TempMode\r\nSetup=kivprobe.exe record "%sfxname%.temp.txt"\r\n'
  act tempno $'TempMode=Go on?,KivQuestion\r\nSetup=kivprobe.exe record "%sfxname%.tempno.txt"\r\n'
  act shortcut $'Path=.\\dest\r\nShortcut=D,"app\\readme.txt" -x --y,,Desc D,KivTest D,app\\icon.ico\r\nShortcut=S,kivprobe.exe record here.txt,KivTest\\Nested,Desc S,KivTest S\r\nShortcut=P,app\\readme.txt,,,KivTest P.lnk\r\nShortcut=T,kivprobe.exe\r\nShortcut=x,kivprobe.exe,,,KivTest X\r\nShortcut=D,kivprobe.exe,..\\..\\KivEvil,,KivTest Evil\r\n'
  # The publisher's guide's worked example (examples/installer), its script in UTF-8.
  (cd "$src/examples/installer/files" && "$kiv" a -q -m3 --comment ../script.txt \
     --sfx "$module" "$dir/example.exe" -- *) > "$dir/example.pack" 2>&1
  # A script written in UTF-8, packed as it is: kiv stores it as UTF-16.
  printf 'Title=中文标题\r\nText\r\n{\r\n这是中文说明。\r\n}\r\n' > "$dir/utf8.script"
  (cd "$dir/tree" && "$kiv" a -q -m3 --comment "$dir/utf8.script" --sfx "$module" \
     "$dir/utf8.exe" -- *) > "$dir/utf8.pack" 2>&1
  mkdir -p "$dir/seed-setup/dest" "$dir/seed-delete/dest/sub.old" "$dir/seed-temp/KivSFX0" \
           "$dir/seed-tempno/KivSFX0"
  cp "$probe" "$dir/seed-setup/dest/prep.exe"
  for f in a.old b.old keep.txt sub.old/inner.txt; do echo x > "$dir/seed-delete/dest/$f"; done
  echo x > "$dir/seed-delete/outside.old"
  echo x > "$dir/seed-delete/absolute.old"
  mkdir -p "$dir/seed-delete/dest/busy.old"
  echo x > "$dir/seed-delete/dest/busy.old/held.dat"
  echo x > "$dir/seed-temp/KivSFX0/start.txt"
  echo x > "$dir/seed-tempno/KivSFX0/start.txt"
}

action_drive() {
  local dir=$1 drive=$2 probe=$3 run=$4 tag=$5
  winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
  acase() {  # NAME SUBFOLDER STEP... -- INSTALLER [ARGS]: the driver in DIR/out-NAME/SUBFOLDER
    local name=$1 sub=$2; shift 2
    if [ -z "${prepared:-}" ]; then
      rm -rf "$dir/out-$name"; mkdir -p "$dir/out-$name"
      [ -d "$dir/seed-$name" ] && cp -a "$dir/seed-$name/." "$dir/out-$name/"
    fi
    mkdir -p "$dir/out-$name/$sub"
    (cd "$dir/out-$name/$sub" && "$run" "$drive" "$@") > "$dir/$name.raw" 2>&1
    echo $? > "$dir/$name.rc"
    tr -d '\r' < "$dir/$name.raw" > "$dir/$name.out"
  }
  look() {  # NAME ARGS...: the probe's output in DIR/NAME.out, its exit code in DIR/NAME.rc
    local name=$1; shift
    "$run" "$probe" "$@" > "$dir/$name.raw" 2>/dev/null
    echo $? > "$dir/$name.rc"
    tr -d '\r' < "$dir/$name.raw" > "$dir/$name.out"
  }
  await() {  # FILE: a program left running makes it a moment later (at most 60 s)
    local n=0
    while [ ! -e "$1" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done
  }
  shot() { echo "shot $(winpath "$dir/$tag-$1.bmp")"; }
  rm -f "$dir"/*.txt "$dir/holding" "$dir/release" "$dir/setup.pre-at-exit"
  local windowsKey='Software\Microsoft\Windows\CurrentVersion'
  look programdir regsz HKLM "$windowsKey" ProgramFilesDir
  acase path . "window Lumdex|60000" "text 101" "items 101" "click 2" "exit 255|30000" -- "$dir/path.exe"
  acase pathrel . "window Lumdex|60000" "text 101" "click 1" "exit 0|60000" -- "$dir/pathrel.exe"
  local chosen=picked-$RANDOM
  echo "$chosen" > "$dir/save.chosen"
  look regdel regdel HKCU 'Software\Lumdex SFX' 'kiv%first'
  acase save1 . "window Lumdex|60000" "text 101" "settext 101 $chosen" "click 1" "exit 0|60000" \
        -- "$dir/savepath.exe"
  look saved regsz HKCU 'Software\Lumdex SFX' 'kiv%first'
  acase save2 . "window Lumdex|60000" "text 101" "items 101" "click 2" "exit 255|30000" \
        -- "$dir/savepath.exe"
  acase browse . "window Lumdex|60000" "text 101" "click 102" "owned 30000" "sleep 500" \
        "$(shot browse)" close "window Lumdex" "sleep 300" "text 101" "click 2" "exit 255|30000" \
        -- "$dir/path.exe"
  acase setup . "finish 120000" -- "$dir/setup.exe" /s /extra=1
  [ -s "$dir/setup.exe.pre.txt" ] && echo present > "$dir/setup.pre-at-exit"
  await "$dir/setup.exe.setup.txt"
  # Delete: a folder holding a file in use cannot be deleted whole.
  rm -rf "$dir/out-delete"; mkdir -p "$dir/out-delete"; cp -a "$dir/seed-delete/." "$dir/out-delete/"
  ("$run" "$probe" hold "$(winpath "$dir/out-delete/dest/busy.old/held.dat")" \
     "$(winpath "$dir/holding")" "$(winpath "$dir/release")" > /dev/null 2>&1 &)
  await "$dir/holding"
  # The log lines of a silent run are read from the debug channel.
  prepared=1 WINEDEBUG=warn+debugstr KIVTEST_ABSOLUTE=$(winpath "$dir/out-delete/absolute.old") \
    acase delete . \
        "finish 120000" -- "$dir/delete.exe" /s
  : > "$dir/release"
  look temp0 touch '%TEMP%\KivSFX0\keep.txt'
  acase temp KivSFX0 "finish 120000" -- "$dir/temp.exe"
  local tempcwd
  tempcwd=$(sed -n 's/^cwd=//p' "$dir/temp.exe.temp.txt" 2>/dev/null)
  look tempgone exists "${tempcwd:-none}"
  look tempkept exists '%TEMP%\KivSFX0\keep.txt'
  acase tempno KivSFX0 "window KivQuestion|60000" "click 7" "exit 255|30000" -- "$dir/tempno.exe"
  acase utf8 . "window 中文标题|60000" "$(shot utf8)" "click 2" "exit 255|30000" -- "$dir/utf8.exe"
  # The worked example: its dialog, then a silent run into the program folder.
  acase example-dialog . "window 演示程序安装|60000" "sleep 500" "$(shot example)" "click 2" \
        "exit 255|30000" -- "$dir/example.exe"
  acase example . "finish 120000" -- "$dir/example.exe" /s
  look example-ran wait '%ProgramFiles%\Lumdex Demo\setup-ran.txt'
  look example-links links 16 "Lumdex 演示程序"
  look example-files exists '%ProgramFiles%\Lumdex Demo\docs\说明.txt'
  acase shortcut . "finish 120000" -- "$dir/shortcut.exe" /s
  look links-desktop links 16 "KivTest D" "KivTest X" "KivTest Evil"
  look links-start links 11 'KivTest\Nested\KivTest S'
  look links-programs links 2 "KivTest P"
  look links-startup links 7 kivprobe.exe
}

action_check() {
  local dir=$1 tag=$2 screens=$3
  mkdir -p "$screens"
  said() { sed -n "s/^kivdrive: $2 101: //p" "$dir/$1.out"; }  # NAME text|item
  field() { sed -n "s/^$2=//p" "$dir/$1" 2>/dev/null | head -n 1; }  # FILE KEY
  ends_with() { case $1 in *"$2") return 0 ;; esac; echo "    \"$1\" does not end with \"$2\"" >&2; return 1; }
  holds() { case $1 in *"$2"*) return 0 ;; esac; echo "    \"$1\" lacks \"$2\"" >&2; return 1; }
  link_field() {  # PROBE-NAME LINK-NAME KEY: a field of one link in the probe's output
    awk -v l="$2" -v k="$3=" '/^link=/ { on = index($0, "\\" l ".lnk") > 0 }
      on && index($0, k) == 1 { print substr($0, length(k) + 1); exit }' "$dir/$1.out"
  }
  local programdir
  programdir=$(cat "$dir/programdir.out")
  echo "    program folder: $programdir"
  check "$tag: Path: the dialog ran" test "$(driven path)" = 0
  check "$tag: Path=Demo App lies in the program folder" test -n "$programdir" -a "$(said path text)" = "$programdir\\Demo App"
  check "$tag: Path: the list holds the default path" test "$(said path item)" = "$programdir\\Demo App"
  check "$tag: Path=\".\\sub dir\" is relative, quotes dropped" test "$(driven pathrel)" = 0 -a "$(said pathrel text)" = "sub dir"
  check "$tag: Path=\".\\sub dir\" installs there" test -f "$dir/out-pathrel/sub dir/app/readme.txt"
  local chosen
  chosen=$(cat "$dir/save.chosen")
  check "$tag: SavePath first run installs into the chosen folder" test "$(driven save1)" = 0 -a -f "$dir/out-save1/$chosen/app/readme.txt"
  check "$tag: SavePath: first run shows the default path" test "$(said save1 text)" = 'kiv\first'
  check "$tag: SavePath: value kiv%first holds the chosen folder" test "$(cat "$dir/saved.out")" = "$chosen"
  check "$tag: SavePath: second run shows it" test "$(driven save2)" = 0 -a "$(said save2 text)" = "$chosen"
  check "$tag: SavePath: second run's list holds both" test "$(said save2 item | tr '\n' '|')" = "kiv\\first|$chosen|"
  check "$tag: Browse opens the folder chooser, Cancel closes it" test "$(driven browse)" = 0
  check "$tag: Browse cancelled leaves the box unchanged" test "$(said browse text | sort -u | wc -l)" = 1 -a -n "$(said browse text)"
  check "$tag: Setup and Presetup run, exit 0" test "$(driven setup)" = 0
  check "$tag: Presetup prep (no .exe) was waited for" test -f "$dir/setup.pre-at-exit"
  check "$tag: Presetup ran before extraction" test "$(field setup.exe.pre.txt extracted)" = 0
  check "$tag: Presetup ran in the destination" ends_with "$(field setup.exe.pre.txt cwd)" '\out-setup\dest'
  check "$tag: Presetup got the switch tail" holds "$(field setup.exe.pre.txt command)" 'setup.exe.pre.txt" /s /extra=1'
  check "$tag: Setup ran after extraction in the destination" test "$(field setup.exe.setup.txt extracted)" = 1
  check "$tag: Setup ran in the destination" ends_with "$(field setup.exe.setup.txt cwd)" '\out-setup\dest'
  check "$tag: Setup got the switch tail" holds "$(field setup.exe.setup.txt command)" 'setup.exe.setup.txt" /s /extra=1'
  local d=$dir/out-delete
  check "$tag: Delete: masks reaching outside make the run end with 1" test "$(driven delete)" = 1
  check "$tag: Delete=*.old removed the matches" test ! -e "$d/dest/a.old" -a ! -e "$d/dest/b.old" -a ! -e "$d/dest/sub.old"
  check "$tag: Delete=*.old kept the rest" test -f "$d/dest/keep.txt" -a -f "$d/dest/app/readme.txt"
  check "$tag: Delete: a folder with a file in use is moved aside" test ! -e "$d/dest/busy.old" -a -f "$d/dest/busy.old.0.tmp/held.dat"
  check "$tag: Delete=..\\x and sub\\..\\..\\x delete nothing outside" test -f "$d/outside.old"
  check "$tag: Delete of an absolute path deletes nothing" test -f "$d/absolute.old"
  check "$tag: Delete: the four masks reaching outside are logged" test "$(grep -c 'OutputDebugStringA "kivsfx: .*\.old' "$dir/delete.out")" = 4
  local tempcwd
  tempcwd=$(field temp.exe.temp.txt cwd)
  echo "    temporary folder: ${tempcwd:-none}"
  check "$tag: TempMode: exit 0" test "$(driven temp)" = 0
  check "$tag: TempMode: Setup ran in a fresh KivSFX folder" holds "$tempcwd" '\KivSFX'
  check "$tag: TempMode: not the existing KivSFX0" test -n "$tempcwd" -a "${tempcwd##*\\}" != KivSFX0
  check "$tag: TempMode: Setup saw the extracted files and was waited for" test "$(field temp.exe.temp.txt extracted)" = 1
  check "$tag: TempMode: the folder is gone afterwards" test "$(cat "$dir/tempgone.rc")" = 1
  check "$tag: TempMode: an existing KivSFX0 is untouched" test "$(cat "$dir/tempkept.rc")" = 0
  check "$tag: TempMode: the start folder is untouched" test -f "$dir/out-temp/KivSFX0/start.txt"
  check "$tag: TempMode question declined: exit 255" test "$(driven tempno)" = 0
  check "$tag: TempMode question declined: start folder untouched" test -f "$dir/out-tempno/KivSFX0/start.txt"
  check "$tag: TempMode question declined: no Setup" test ! -e "$dir/tempno.exe.tempno.txt"
  check "$tag: Shortcut: an unsafe subfolder makes the run end with 1" test "$(driven shortcut)" = 1
  local dest='\out-shortcut\dest'
  check "$tag: Shortcut D: target" ends_with "$(link_field links-desktop 'KivTest D' target)" "$dest\\app\\readme.txt"
  check "$tag: Shortcut D: arguments" test "$(link_field links-desktop 'KivTest D' arguments)" = '-x --y'
  check "$tag: Shortcut D: working folder" ends_with "$(link_field links-desktop 'KivTest D' workdir)" "$dest\\app"
  check "$tag: Shortcut D: description" test "$(link_field links-desktop 'KivTest D' description)" = 'Desc D'
  check "$tag: Shortcut D: icon" test "$(link_field links-desktop 'KivTest D' icon)" = 'app\icon.ico,0'
  check "$tag: Shortcut x: on the desktop" ends_with "$(link_field links-desktop 'KivTest X' target)" "$dest\\kivprobe.exe"
  check "$tag: Shortcut with ..\\ subfolder: no link" test "$(link_field links-desktop 'KivTest Evil' missing)" = 1
  check "$tag: Shortcut S: in the nested start menu folder" ends_with "$(link_field links-start 'KivTest S' target)" "$dest\\kivprobe.exe"
  check "$tag: Shortcut S: arguments" test "$(link_field links-start 'KivTest S' arguments)" = 'record here.txt'
  check "$tag: Shortcut S: description" test "$(link_field links-start 'KivTest S' description)" = 'Desc S'
  check "$tag: Shortcut P: in the programs folder" ends_with "$(link_field links-programs 'KivTest P' target)" "$dest\\app\\readme.txt"
  check "$tag: Shortcut T: app.exe.lnk in the startup folder" ends_with "$(link_field links-startup 'kivprobe.exe' target)" "$dest\\kivprobe.exe"
  check "$tag: Shortcut T: working folder is the destination" ends_with "$(link_field links-startup 'kivprobe.exe' workdir)" "$dest"
  check "$tag: a UTF-8 script's Chinese title shows right" test "$(driven utf8)" = 0
  check "$tag: worked example: its dialog shows" test "$(driven example-dialog)" = 0
  check "$tag: worked example /s: exit 0" test "$(driven example)" = 0
  check "$tag: worked example /s: installed under the program folder" test "$(cat "$dir/example-files.rc")" = 0
  check "$tag: worked example /s: the setup program ran" test "$(cat "$dir/example-ran.rc")" = 0
  check "$tag: worked example /s: the desktop shortcut points into the program folder" \
    ends_with "$(link_field example-links 'Lumdex 演示程序' target)" '\Lumdex Demo\demo.bat'
  [ -f "$dir/$tag-example.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$dir/$tag-example.bmp" "$screens/$tag-example.png"
  check "$tag: screenshot of the worked example saved" test -s "$screens/$tag-example.png"
  [ -f "$dir/$tag-utf8.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$dir/$tag-utf8.bmp" "$screens/$tag-utf8.png"
  [ -f "$dir/$tag-browse.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$dir/$tag-browse.bmp" "$screens/$tag-browse.png"
  check "$tag: screenshot of the folder chooser saved" test -s "$screens/$tag-browse.png"
}
