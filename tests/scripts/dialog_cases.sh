# The start dialog driven from outside (sourced by win_dialog.sh under wine64 and run the same
# way inside the 32-bit machine): dialog_cases MODULE KIVDRIVE RUN TAG SCREENS
#   MODULE    the kivsfx.exe the installers are made with
#   KIVDRIVE  the dialog driver of the same build
#   RUN       how to start a Windows program (wine-run.sh, or wine inside the machine)
#   TAG       win64 or win32: the screenshots are SCREENS/TAG-NAME.png
# Expects kiv (host tool), work (a fresh folder), src (the source tree) and check().
dialog_cases() {
  local module=$1 drive=$2 run=$3 tag=$4 screens=$5
  mkdir -p "$screens" "$work/tree/app/docs"
  printf 'hello\r\n' > "$work/tree/app/readme.txt"
  python3 -c "import random; random.seed(5); open('$work/tree/app/docs/data.bin','wb').write(bytes(random.getrandbits(8) for _ in range(300000)))"

  # drive NAME STEP... -- INSTALLER [ARGS]: runs the driver in the folder out-NAME; its output
  # is in NAME.out, its exit code in $driven.
  drive() {
    local name=$1; shift
    rm -rf "$work/out-$name"; mkdir -p "$work/out-$name"
    [ -d "$work/seed-$name" ] && cp -a "$work/seed-$name/." "$work/out-$name/"
    (cd "$work/out-$name" && "$run" "$drive" "$@") > "$work/$name.raw" 2>&1
    driven=$?
    tr -d '\r' < "$work/$name.raw" > "$work/$name.out"
    sed 's/^/    /' "$work/$name.out" | head -n 40
  }
  shot() { echo "shot Z:$(echo "$work/$tag-$1.bmp" | tr / '\\')"; }
  keep_shot() {  # NAME: the screenshot as SCREENS/TAG-NAME.png
    [ -f "$work/$tag-$1.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$work/$tag-$1.bmp" "$screens/$tag-$1.png"
    check "$tag: screenshot $1 saved" test -s "$screens/$tag-$1.png"
  }

  (cd "$work/tree" && "$kiv" a -q -m3 --sfx "$module" "$work/plain.exe" app) >/dev/null 2>&1

  # No script: the dialog waits for Install, then extracts into the current folder and ends.
  drive fresh "window Lumdex|60000" "$(shot fresh)" "expect 1 安装" "expect 2 取消" \
        "enabled 101 1" "click 1" "exit 0|60000" -- "$work/plain.exe"
  check "$tag: Install with no script ends with 0" test "$driven" -eq 0
  check "$tag: Install extracted the files" cmp -s "$work/tree/app/docs/data.bin" "$work/out-fresh/app/docs/data.bin"
  keep_shot fresh

  # /s: no window at all, exit 0.
  drive silent "finish 60000" -- "$work/plain.exe" /s
  check "$tag: /s extracts without a window" test "$driven" -eq 0 -a -f "$work/out-silent/app/readme.txt"
  check "$tag: /s shows no window" bash -c "! grep -q 'kivdrive: window' '$work/silent.out'"

  # Cancel before Install: nothing extracted, 255.
  drive cancel "window Lumdex|60000" "click 2" "exit 255|30000" -- "$work/plain.exe"
  check "$tag: Cancel before Install ends with 255" test "$driven" -eq 0
  check "$tag: Cancel before Install extracts nothing" bash -c "[ -z \"\$(ls -A '$work/out-cancel')\" ]"

  # A damaged entry: an error line, summary 132, the button reads Close, exit 3.
  cp "$work/plain.exe" "$work/damaged.exe"
  (cd "$work/tree" && "$kiv" a -q --sfx "$module" "$work/damaged.exe" app) >/dev/null 2>&1
  python3 - "$work/damaged.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'hello\r\n')
data[at] ^= 0x20
open(sys.argv[1], 'wb').write(data)
PY
  drive damaged "window 错误|60000" "contains 65535 某些安装文件被破坏" "$(shot summary)" "click 1" \
        "window Lumdex" "expect 1 关闭" "contains 103 CRC 失败" "$(shot errors)" "click 1" \
        "exit 3|30000" -- "$work/damaged.exe" /s
  check "$tag: damaged entry: summary 132, Close, exit 3" test "$driven" -eq 0
  check "$tag: damaged entry: the bad file is not left" test ! -e "$work/out-damaged/app/readme.txt"
  keep_shot summary
  keep_shot errors

  # Cancel in the middle of a long extraction: 255 and no partial file.
  python3 - "$work/long" <<'PY'
import os, random, sys
os.makedirs(sys.argv[1], exist_ok=True)
random.seed(7)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(5000)]
with open(os.path.join(sys.argv[1], 'long.txt'), 'w') as f:
    for _ in range(400000):
        f.write(' '.join(random.choice(words) for _ in range(12)) + '\n')
PY
  (cd "$work/long" && "$kiv" a -q --ppm --sfx "$module" "$work/long.exe" long.txt) >/dev/null 2>&1
  drive long "window Lumdex|60000" "click 1" "contains 103 long.txt|60000" "$(shot extracting)" \
        "click 2" "exit 255|60000" -- "$work/long.exe"
  check "$tag: Cancel during extraction ends with 255" test "$driven" -eq 0
  check "$tag: Cancel during extraction leaves no partial file" test ! -e "$work/out-long/long.txt"
  keep_shot extracting

  # A translation block renames "关闭" and widens STARTDLG to 120 %, heights unchanged.
  python3 - "$work/messages.txt" <<'PY'
import sys, zlib
def key(kind, context, text):
    return '%08x' % (zlib.crc32((kind + context + text).encode('gbk')) & 0xffffffff)
with open(sys.argv[1], 'w', encoding='gbk', newline='\r\n') as f:
    f.write('; translation of the test installer\n')
    f.write(key('s', '', '关闭') + '="完成"\n')
    f.write(key('$', 'STARTDLG', '') + '="120*100"\n')
    f.write(key('$', 'STARTDLG', '取消') + '="放弃"\n')
PY
  (cd "$work/tree" && "$kiv" a -q --sfx "$module" --messages "$work/messages.txt" "$work/translated.exe" app) >/dev/null 2>&1
  python3 - "$work/translated.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'hello\r\n')
data[at] ^= 0x20
open(sys.argv[1], 'wb').write(data)
PY
  drive plainsize "window Lumdex|60000" size "click 2" "exit 255" -- "$work/plain.exe"
  drive translated "window 错误|60000" "click 1" "window Lumdex" "expect 1 完成" "expect 2 放弃" size \
        "$(shot translated)" "click 1" "exit 3|30000" -- "$work/translated.exe" /s
  check "$tag: translation renames Close and Cancel" test "$driven" -eq 0
  read -r _ _ w0 h0 < <(grep 'kivdrive: size' "$work/plainsize.out")
  read -r _ _ w1 h1 < <(grep 'kivdrive: size' "$work/translated.out")
  echo "    sizes: built in ${w0:-?}x${h0:-?}, translated ${w1:-?}x${h1:-?}"
  check "$tag: STARTDLG widened to about 120 %" test -n "$w1" -a "$(( ${w1:-0} * 100 / ${w0:-1} ))" -ge 115 -a "$(( ${w1:-0} * 100 / ${w0:-1} ))" -le 121
  # The frame is measured as window size + 1 - client size: the height may grow by that pixel.
  check "$tag: STARTDLG height unchanged" test "$(( ${h1:-0} - ${h0:-99} ))" -ge 0 -a "$(( ${h1:-0} - ${h0:-99} ))" -le 1
  keep_shot translated

  # Scripts (the archive comment, in the ANSI code page 936).
  script() {  # NAME TEXT: packs tree/app into NAME.exe with TEXT as its script
    printf '%s' "$2" | iconv -f UTF-8 -t GBK > "$work/$1.script"
    (cd "$work/tree" && "$kiv" a -q -m3 --sfx "$module" --comment "$work/$1.script" "$work/$1.exe" app) >/dev/null 2>&1
  }
  script licence $'Title=Lumdex 测试安装\r\nLicense=软件许可协议\r\n{\r\n使用本软件即表示您同意以下条款。\r\n\r\nYou agree to these terms.\r\n}\r\n'
  drive licence "window 软件许可协议|60000" "$(shot licence)" "expect 1 接受" "expect 2 拒绝" "click 1" \
        "window 测试安装" "expect 1 安装" "click 1" "exit 0|60000" -- "$work/licence.exe"
  check "$tag: licence accepted, Title shown, installed" test "$driven" -eq 0 -a -f "$work/out-licence/app/readme.txt"
  keep_shot licence
  drive decline "window 软件许可协议|60000" "click 2" "exit 255|30000" -- "$work/licence.exe"
  check "$tag: licence declined ends with 255" test "$driven" -eq 0
  check "$tag: licence declined extracts nothing" bash -c "[ -z \"\$(ls -A '$work/out-decline')\" ]"
  drive licence-s "finish 60000" -- "$work/licence.exe" /s
  check "$tag: /s asks no licence" test "$driven" -eq 0 -a -f "$work/out-licence-s/app/readme.txt"

  script silent1 $'Silent=1\r\n'
  drive silent1 "finish 60000" -- "$work/silent1.exe"
  check "$tag: Silent=1 extracts without a window" test "$driven" -eq 0 -a -f "$work/out-silent1/app/readme.txt"
  check "$tag: Silent=1 shows no window" bash -c "! grep -q 'kivdrive: window' '$work/silent1.out'"

  # Silent (2): the dialog shows with the destination fixed and starts at once.
  printf 'Silent\r\n' > "$work/silent2.script"
  (cd "$work/long" && "$kiv" a -q --ppm --sfx "$module" --comment "$work/silent2.script" "$work/silent2.exe" long.txt) >/dev/null 2>&1
  drive silent2 "window Lumdex|60000" "enabled 101 0" "contains 103 long.txt|60000" "exit 0|180000" -- "$work/silent2.exe"
  check "$tag: Silent starts without Install, destination fixed" test "$driven" -eq 0
  check "$tag: Silent extracted the file" cmp -s "$work/long/long.txt" "$work/out-silent2/long.txt"

  # Overwrite: alone it replaces existing files; 2 keeps them.
  mkdir -p "$work/seed-replace/app" "$work/seed-keep/app"
  echo old > "$work/seed-replace/app/readme.txt"; echo old > "$work/seed-keep/app/readme.txt"
  script replace $'Overwrite\r\n'
  script keep $'Overwrite=2\r\n'
  drive replace "finish 60000" -- "$work/replace.exe" /s
  check "$tag: Overwrite replaces an existing file" cmp -s "$work/tree/app/readme.txt" "$work/out-replace/app/readme.txt"
  drive keep "finish 60000" -- "$work/keep.exe" /s
  check "$tag: Overwrite=2 keeps an existing file" grep -qx old "$work/out-keep/app/readme.txt"
  check "$tag: Overwrite=2 still extracts the others" test -f "$work/out-keep/app/docs/data.bin"
}
