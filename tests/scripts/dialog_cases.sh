# The start dialog driven from outside by the dialog driver (tests/driver), in three phases so
# that the release module can be driven inside the 32-bit machine, where only Wine and a shell
# run (sourced by win_dialog.sh under wine64 and by tests/vm32/release_cases.sh):
#   dialog_pack MODULE DIR [LINES]  (host) installers, scripts and seed folders into DIR; the
#                                   long text has LINES lines (400000: seconds of decoding)
#   dialog_drive DIR DRIVE RUN TAG  (anywhere) every case: DIR/out-NAME is the folder it ran
#                                   in, DIR/NAME.out the driver's output, DIR/NAME.rc its exit
#                                   code, DIR/TAG-SHOT.bmp the screenshots
#   dialog_check DIR TAG SCREENS    (host) the checks; screenshots to SCREENS/TAG-SHOT.png
# RUN starts a Windows program (wine-run.sh, or Wine inside the machine). dialog_pack and
# dialog_check expect kiv, src and check() (installer_common.sh).

dialog_pack() {
  local module=$1 dir=$2 lines=${3:-400000}
  mkdir -p "$dir/tree/app/docs" "$dir/long"
  printf 'hello\r\n' > "$dir/tree/app/readme.txt"
  python3 - "$dir" "$lines" <<'PY'
import os, random, sys
d = sys.argv[1]
random.seed(5)
open(os.path.join(d, 'tree/app/docs/data.bin'), 'wb').write(bytes(random.getrandbits(8) for _ in range(300000)))
# A text that takes the PPM decoder some seconds: long enough to press Cancel in the middle.
random.seed(7)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9))) for _ in range(5000)]
with open(os.path.join(d, 'long/long.txt'), 'w') as f:
    for _ in range(int(sys.argv[2])):
        f.write(' '.join(random.choice(words) for _ in range(12)) + '\n')
PY
  pack_tree() {  # NAME TREE [SWITCHES...]: DIR/NAME.exe from DIR/TREE's contents
    local name=$1 tree=$2; shift 2
    (cd "$dir/$tree" && "$kiv" a -q "$@" --sfx "$module" "$dir/$name.exe" -- *) > "$dir/$name.pack" 2>&1
  }
  with_script() {  # NAME TREE TEXT [SWITCHES...]: the script in code page 936
    local name=$1 tree=$2 text=$3; shift 3
    printf '%s' "$text" | iconv -f UTF-8 -t GBK > "$dir/$name.script"
    pack_tree "$name" "$tree" --comment "$dir/$name.script" "$@"
  }
  flip_hello() {  # NAME: damages the stored readme's data
    python3 - "$dir/$1.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[data.find(b'hello\r\n')] ^= 0x20
open(sys.argv[1], 'wb').write(data)
PY
  }
  pack_tree plain tree -m3
  pack_tree damaged tree -m0
  flip_hello damaged
  pack_tree long long --ppm
  # A translation block renames "关闭" and "取消" and widens STARTDLG to 120 %.
  python3 - "$dir/messages.txt" <<'PY'
import sys, zlib
def key(kind, context, text):
    return '%08x' % (zlib.crc32((kind + context + text).encode('gbk')) & 0xffffffff)
with open(sys.argv[1], 'w', encoding='gbk', newline='\r\n') as f:
    f.write('; translation of the test installer\n')
    f.write(key('s', '', '关闭') + '="完成"\n')
    f.write(key('$', 'STARTDLG', '') + '="120*100"\n')
    f.write(key('$', 'STARTDLG', '取消') + '="放弃"\n')
PY
  pack_tree translated tree -m0 --messages "$dir/messages.txt"
  flip_hello translated
  with_script licence tree $'Title=Lumdex 测试安装\r\nLicense=软件许可协议\r\n{\r\n使用本软件即表示您同意以下条款。\r\n\r\nYou agree to these terms.\r\n}\r\n' -m3
  # An intro text with markup (shown formatted where no browser shows HTML), an image from
  # the network and a script, which must neither load nor run.
  with_script markup tree $'Title=标记测试\r\nText\r\n{\r\n<h2>欢迎使用 <font color="#C00000">Lumdex</font> 安装程序</h2>\r\n<p>本程序将安装<b>示例应用</b>，请<i>先关闭</i>其他程序。<u>重要</u>：安装需要约 1 分钟。</p>\r\n<ul><li>第一项：<b>粗体文字</b></li><li>第二项：普通文字</li></ul>\r\n<ol><li>步骤一</li><li>步骤二</li></ol>\r\n<img src="http://127.0.0.1:9/logo.png"><script>document.title="脚本运行了";</script>\r\n详见 <a href="http://127.0.0.1:9/">说明书</a>。\r\n}\r\n' -m3
  with_script silent1 tree $'Silent=1\r\n' -m3
  with_script silent2 long $'Silent\r\n' --ppm
  with_script replace tree $'Overwrite\r\n' -m3
  with_script keep tree $'Overwrite=2\r\n' -m3
  mkdir -p "$dir/seed-replace/app" "$dir/seed-keep/app"
  echo old > "$dir/seed-replace/app/readme.txt"
  echo old > "$dir/seed-keep/app/readme.txt"
  # The prompts: two encrypted entries (one password for both), encrypted headers, three
  # volumes, and existing files (readme.txt read-only where it is replaced).
  pack_tree encrypted tree -m3 -psecret
  pack_tree encheaders tree -m3 -hpsecret
  mkdir -p "$dir/vol"
  local volume=$(( $(stat -c %s "$module") + 65536 ))
  head -c $((volume + volume / 2 + 65536)) /dev/urandom > "$dir/vol/big.bin"
  printf 'after the split\r\n' > "$dir/vol/small.txt"
  pack_tree vol vol -m0 -v$volume
  pack_tree volenc vol -m0 -v$volume -psecret
  mkdir -p "$dir/seed-combo"
  echo old > "$dir/seed-combo/small.txt"
  local seed
  for seed in ex-yes ex-no ex-rename ex-cancel ex-all ex-none; do
    mkdir -p "$dir/seed-$seed/app/docs"
    echo old > "$dir/seed-$seed/app/readme.txt"
  done
  chmod a-w "$dir/seed-ex-yes/app/readme.txt"
  for seed in ex-all ex-none; do echo old > "$dir/seed-$seed/app/docs/data.bin"; done
}

dialog_drive() {
  local dir=$1 drive=$2 run=$3 tag=$4
  # case NAME STEP... -- INSTALLER [ARGS]: runs the driver in DIR/out-NAME.
  case_() {
    local name=$1; shift
    # KIV_DIALOG_CASES="NAME ..." runs only those (while working on a case).
    case " ${KIV_DIALOG_CASES:-$name} " in *" $name "*) ;; *) return ;; esac
    rm -rf "$dir/out-$name"; mkdir -p "$dir/out-$name"
    [ -d "$dir/seed-$name" ] && cp -a "$dir/seed-$name/." "$dir/out-$name/"
    (cd "$dir/out-$name" && "$run" "$drive" "$@") > "$dir/$name.raw" 2>&1
    echo $? > "$dir/$name.rc"
    tr -d '\r' < "$dir/$name.raw" > "$dir/$name.out"
  }
  winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
  shot() { echo "shot $(winpath "$dir/$tag-$1.bmp")"; }
  local exe=$dir
  case_ fresh "window Lumdex|60000" "$(shot fresh)" "expect 1 安装" "expect 2 取消" "enabled 101 1" \
        "click 1" "exit 0|60000" -- "$exe/plain.exe"
  case_ silent "finish 60000" -- "$exe/plain.exe" /s
  case_ cancel "window Lumdex|60000" "click 2" "exit 255|30000" -- "$exe/plain.exe"
  case_ damaged "window 错误|60000" "contains 65535 某些安装文件被破坏" "$(shot summary)" "click 1" \
        "window Lumdex" "expect 1 关闭" "contains 103 CRC 失败" "$(shot errors)" "click 1" \
        "exit 3|30000" -- "$exe/damaged.exe" /s
  case_ long "window Lumdex|60000" "click 1" "contains 103 long.txt|60000" "$(shot extracting)" \
        "click 2" "exit 255|60000" -- "$exe/long.exe"
  case_ plainsize "window Lumdex|60000" size "click 2" "exit 255" -- "$exe/plain.exe"
  case_ translated "window 错误|60000" "click 1" "window Lumdex" "expect 1 完成" "expect 2 放弃" size \
        "$(shot translated)" "click 1" "exit 3|30000" -- "$exe/translated.exe" /s
  case_ licence "window 软件许可协议|60000" "$(shot licence)" "expect 1 接受" "expect 2 拒绝" "click 1" \
        "window 测试安装" "expect 1 安装" "click 1" "exit 0|60000" -- "$exe/licence.exe"
  case_ decline "window 软件许可协议|60000" "click 2" "exit 255|30000" -- "$exe/licence.exe"
  case_ licence-s "finish 60000" -- "$exe/licence.exe" /s
  case_ markup "window 标记测试|60000" "$(shot markup)" "text 103" "click 2" "exit 255|30000" \
        -- "$exe/markup.exe"
  case_ silent1 "finish 60000" -- "$exe/silent1.exe"
  case_ silent2 "window Lumdex|60000" "enabled 101 0" "contains 103 long.txt|60000" "exit 0|180000" \
        -- "$exe/silent2.exe"
  case_ replace "finish 60000" -- "$exe/replace.exe" /s
  case_ keep "finish 60000" -- "$exe/keep.exe" /s
  # The password: asked once for both entries; a wrong one; Cancel. Then encrypted headers,
  # asked before anything is read, with /s too.
  case_ pw-right "window 输入密码|60000" "$(shot password)" "expect 102 app\docs\data.bin" \
        "settext 101 secret" "click 1" "exit 0|60000" -- "$exe/encrypted.exe" /s
  case_ pw-wrong "window 输入密码|60000" "settext 101 wrong" "click 1" "window 错误|60000" "click 1" \
        "window Lumdex" "contains 103 CRC 失败(密码错误?)" "click 1" "exit 3|30000" \
        -- "$exe/encrypted.exe" /s
  case_ pw-cancel "window 输入密码|60000" "click 2" "window Lumdex" "contains 103 的密码错误" \
        "enabled 1 1" "$(shot password-cancelled)" "click 1" "exit 255|30000" -- "$exe/encrypted.exe" /s
  case_ hdr-right "window 输入密码|60000" "expect 102 $(winpath "$exe/encheaders.exe")" \
        "settext 101 secret" "click 1" "exit 0|60000" -- "$exe/encheaders.exe" /s
  case_ hdr-dialog "window 输入密码|60000" "settext 101 secret" "click 1" "window Lumdex" "click 1" \
        "exit 0|60000" -- "$exe/encheaders.exe"
  case_ hdr-cancel "window 输入密码|60000" "click 2" "window Lumdex" "contains 103 的密码错误" \
        "click 1" "exit 255|30000" -- "$exe/encheaders.exe" /s
  # The next volume: moved away, asked for by its full name, moved back, OK; then Cancel.
  mv "$dir/vol.part2.kiv" "$dir/vol.away"
  case_ vol-back "window 需要下一压缩卷|60000" "expect 101 $(winpath "$exe/vol.part2.kiv")" \
        "$(shot volume)" "move $(winpath "$dir/vol.away") $(winpath "$dir/vol.part2.kiv")" \
        "click 1" "exit 0|60000" -- "$exe/vol.part1.exe" /s
  [ -f "$dir/vol.part2.kiv" ] && mv "$dir/vol.part2.kiv" "$dir/vol.away"
  WINEDEBUG=warn+debugstr case_ vol-cancel "window 需要下一压缩卷|60000" "click 2" "window 错误|60000" \
        "click 1" "window Lumdex" "contains 103 必需的压缩卷不存在" "click 1" "exit 1|30000" \
        -- "$exe/vol.part1.exe" /s
  [ -f "$dir/vol.away" ] && mv "$dir/vol.away" "$dir/vol.part2.kiv"
  # All prompts in one run (the 32-bit machine runs this one of the prompt cases, and
  # pw-cancel): encrypted entries across three volumes, the password typed once, the second
  # volume moved back after the prompt named it, the existing small.txt renamed.
  mv "$dir/volenc.part2.kiv" "$dir/volenc.away"
  case_ combo "window 输入密码|60000" "$(shot password)" "settext 101 secret" "click 1" \
        "window 需要下一压缩卷|60000" "$(shot volume)" \
        "move $(winpath "$dir/volenc.away") $(winpath "$dir/volenc.part2.kiv")" "click 1" \
        "window 确认文件替换|60000" "$(shot replace)" "click 110" "window 重命名" \
        "settext 102 new.txt" "$(shot rename)" "click 1" "exit 0|60000" -- "$exe/volenc.part1.exe" /s
  [ -f "$dir/volenc.away" ] && mv "$dir/volenc.away" "$dir/volenc.part2.kiv"
  # Existing files: the six answers of the replace prompt, and the rename prompt.
  local log=warn+debugstr
  WINEDEBUG=$log case_ ex-yes "window 确认文件替换|60000" "$(shot replace)" "click 108" \
        "exit 0|60000" -- "$exe/plain.exe" /s
  WINEDEBUG=$log case_ ex-no "window 确认文件替换|60000" "click 109" "exit 0|60000" \
        -- "$exe/plain.exe" /s
  WINEDEBUG=$log case_ ex-all "window 确认文件替换|60000" "click 111" "exit 0|60000" \
        -- "$exe/plain.exe" /s
  WINEDEBUG=$log case_ ex-none "window 确认文件替换|60000" "click 112" "exit 0|60000" \
        -- "$exe/plain.exe" /s
  WINEDEBUG=$log case_ ex-rename "window 确认文件替换|60000" "click 110" "window 重命名" \
        "expect 101 app\readme.txt" "settext 102 renamed.txt" \
        "$(shot rename)" "click 1" "exit 0|60000" -- "$exe/plain.exe" /s
  WINEDEBUG=$log case_ ex-cancel "window 确认文件替换|60000" "click 113" "window Lumdex" \
        "click 1" "exit 255|30000" -- "$exe/plain.exe" /s
}

# driven NAME: the driver's exit code for a case of the check that calls it (its local dir);
# the driver's output is shown when it is not 0. Used by dialog_check and action_check.
driven() {
  local rc
  rc=$(cat "$dir/$1.rc" 2>/dev/null || echo none)
  [ "$rc" = 0 ] || sed 's/^/    /' "$dir/$1.out" 2>/dev/null | head -n 30 >&2
  echo "$rc"
}

dialog_check() {
  local dir=$1 tag=$2 screens=$3
  mkdir -p "$screens"
  nothing_in() { [ -d "$1" ] && [ -z "$(ls -A "$1")" ]; }
  no_window() { ! grep -q 'kivdrive: window' "$dir/$1.out"; }
  keep_shot() {  # NAME: the screenshot as SCREENS/TAG-NAME.png
    [ -f "$dir/$tag-$1.bmp" ] && python3 "$src/scripts/bmp_to_png.py" "$dir/$tag-$1.bmp" "$screens/$tag-$1.png"
    check "$tag: screenshot $1 saved" test -s "$screens/$tag-$1.png"
  }
  check "$tag: Install with no script ends with 0" test "$(driven fresh)" = 0
  check "$tag: Install extracted the files" cmp -s "$dir/tree/app/docs/data.bin" "$dir/out-fresh/app/docs/data.bin"
  check "$tag: /s extracts" test "$(driven silent)" = 0 -a -f "$dir/out-silent/app/readme.txt"
  check "$tag: /s shows no window" no_window silent
  check "$tag: Cancel before Install ends with 255" test "$(driven cancel)" = 0
  check "$tag: Cancel before Install extracts nothing" nothing_in "$dir/out-cancel"
  check "$tag: damaged entry: summary 132, Close, exit 3" test "$(driven damaged)" = 0
  check "$tag: damaged entry: the bad file is not left" test ! -e "$dir/out-damaged/app/readme.txt"
  check "$tag: Cancel during extraction ends with 255" test "$(driven long)" = 0
  check "$tag: Cancel during extraction leaves no partial file" test ! -e "$dir/out-long/long.txt"
  check "$tag: translation renames Close and Cancel" test "$(driven translated)" = 0
  local w0 h0 w1 h1
  read -r _ _ w0 h0 < <(grep 'kivdrive: size' "$dir/plainsize.out")
  read -r _ _ w1 h1 < <(grep 'kivdrive: size' "$dir/translated.out")
  echo "    sizes: built in ${w0:-?}x${h0:-?}, translated ${w1:-?}x${h1:-?}"
  w0=${w0:-1}; h0=${h0:-0}; w1=${w1:-0}; h1=${h1:-99}
  check "$tag: STARTDLG widened to about 120 %" test $((w1 * 100 / w0)) -ge 115 -a $((w1 * 100 / w0)) -le 121
  # The frame is measured as window size + 1 - client size: the height may grow by that pixel.
  check "$tag: STARTDLG height unchanged" test $((h1 - h0)) -ge 0 -a $((h1 - h0)) -le 1
  check "$tag: licence accepted, Title shown, installed" test "$(driven licence)" = 0 -a -f "$dir/out-licence/app/readme.txt"
  check "$tag: licence declined ends with 255" test "$(driven decline)" = 0
  check "$tag: licence declined extracts nothing" nothing_in "$dir/out-decline"
  check "$tag: /s asks no licence" test "$(driven licence-s)" = 0 -a -f "$dir/out-licence-s/app/readme.txt"
  check "$tag: intro with markup shown, Cancel ends with 255" test "$(driven markup)" = 0
  # The text area's text, its paragraphs joined (the driver's output loses the CRs).
  local intro
  intro=$(sed -n '/^kivdrive: text 103: /,/^kivdrive: exit/p' "$dir/markup.out" | sed '$d' | tr -d '\n')
  check "$tag: intro with markup: its text is shown" \
    grep -q '^kivdrive: text 103: 欢迎使用 Lumdex 安装程序本程序将安装示例应用.*粗体文字.*2.[[:space:]]步骤二详见 说明书。$' <<< "$intro"
  check "$tag: intro with markup: no tags, no script text" test -n "$intro" -a "${intro//[<>]/}" = "$intro" \
    -a "${intro/document.title/}" = "$intro"
  check "$tag: Silent=1 extracts without a window" test "$(driven silent1)" = 0 -a -f "$dir/out-silent1/app/readme.txt"
  check "$tag: Silent=1 shows no window" no_window silent1
  check "$tag: Silent starts without Install, destination fixed" test "$(driven silent2)" = 0
  check "$tag: Silent extracted the file" cmp -s "$dir/long/long.txt" "$dir/out-silent2/long.txt"
  check "$tag: Overwrite replaces an existing file" cmp -s "$dir/tree/app/readme.txt" "$dir/out-replace/app/readme.txt"
  check "$tag: Overwrite=2 keeps an existing file" grep -qx old "$dir/out-keep/app/readme.txt"
  check "$tag: Overwrite=2 still extracts the others" test -f "$dir/out-keep/app/docs/data.bin"
  # The prompts: a case that was not run (KIV_DIALOG_CASES) is not checked.
  ran() { [ -f "$dir/$1.rc" ]; }
  if ran combo; then
    check "$tag: all prompts in one run: password, volume, rename" test "$(driven combo)" = 0
    check "$tag: all prompts: the file across the volumes byte-exact" cmp -s "$dir/vol/big.bin" "$dir/out-combo/big.bin"
    check "$tag: all prompts: the existing file kept" grep -qx old "$dir/out-combo/small.txt"
    check "$tag: all prompts: the new file under the new name" cmp -s "$dir/vol/small.txt" "$dir/out-combo/new.txt"
  fi
  ran pw-right && check "$tag: password asked once, both encrypted entries byte-exact" test "$(driven pw-right)" = 0
  ran pw-right && check "$tag: encrypted readme.txt byte-exact" cmp -s "$dir/tree/app/readme.txt" "$dir/out-pw-right/app/readme.txt"
  ran pw-right && check "$tag: encrypted data.bin byte-exact" cmp -s "$dir/tree/app/docs/data.bin" "$dir/out-pw-right/app/docs/data.bin"
  ran pw-wrong && check "$tag: wrong password: 112, summary, exit 3" test "$(driven pw-wrong)" = 0
  ran pw-wrong && check "$tag: wrong password leaves no file" test -z "$(find "$dir/out-pw-wrong" -type f)"
  ran pw-cancel && check "$tag: password Cancel: log line, exit 255" test "$(driven pw-cancel)" = 0
  ran pw-cancel && check "$tag: password Cancel leaves no file" test -z "$(find "$dir/out-pw-cancel" -type f)"
  ran hdr-right && check "$tag: encrypted headers with /s: prompt names the archive, installs" test "$(driven hdr-right)" = 0
  ran hdr-right && check "$tag: encrypted headers: the tree byte-exact" same_tree "$dir/tree" "$dir/out-hdr-right"
  ran hdr-dialog && check "$tag: encrypted headers: prompt before the start dialog, then Install" test "$(driven hdr-dialog)" = 0
  ran hdr-dialog && check "$tag: encrypted headers: installed after the dialog" cmp -s "$dir/tree/app/docs/data.bin" "$dir/out-hdr-dialog/app/docs/data.bin"
  ran hdr-cancel && check "$tag: encrypted headers Cancel: log line, exit 255" test "$(driven hdr-cancel)" = 0
  ran hdr-cancel && check "$tag: encrypted headers Cancel: nothing created" nothing_in "$dir/out-hdr-cancel"
  ran vol-back && check "$tag: next volume named in full, moved back, OK continues" test "$(driven vol-back)" = 0
  ran vol-back && check "$tag: three volumes byte-exact after the retry" same_tree "$dir/vol" "$dir/out-vol-back"
  ran vol-cancel && check "$tag: next volume Cancel: 119 logged, exit 1" test "$(driven vol-cancel)" = 0
  ran vol-cancel && check "$tag: next volume Cancel: the split file is not left" test ! -e "$dir/out-vol-cancel/big.bin"
  # Lines of the log that name readme.txt (the debug channel escapes the Chinese text).
  readme_lines() { grep -c 'kivsfx: .*readme\.txt' "$dir/$1.out"; }
  ran ex-yes && check "$tag: Yes replaces a read-only file" test "$(driven ex-yes)" = 0
  ran ex-yes && check "$tag: Yes: new content" cmp -s "$dir/tree/app/readme.txt" "$dir/out-ex-yes/app/readme.txt"
  ran ex-yes && check "$tag: Yes: logged once, as extracted" test "$(readme_lines ex-yes)" = 1
  ran ex-no && check "$tag: No keeps the file, exit 0" test "$(driven ex-no)" = 0
  ran ex-no && check "$tag: No: old content" grep -qx old "$dir/out-ex-no/app/readme.txt"
  ran ex-no && check "$tag: No: the skip is logged after the start line" test "$(readme_lines ex-no)" = 2
  ran ex-no && check "$tag: No: the others are extracted" cmp -s "$dir/tree/app/docs/data.bin" "$dir/out-ex-no/app/docs/data.bin"
  ran ex-all && check "$tag: Yes to all: one prompt, both replaced" test "$(driven ex-all)" = 0
  ran ex-all && check "$tag: Yes to all: readme.txt new" cmp -s "$dir/tree/app/readme.txt" "$dir/out-ex-all/app/readme.txt"
  ran ex-all && check "$tag: Yes to all: data.bin new" cmp -s "$dir/tree/app/docs/data.bin" "$dir/out-ex-all/app/docs/data.bin"
  ran ex-none && check "$tag: No to all: one prompt, exit 0" test "$(driven ex-none)" = 0
  ran ex-none && check "$tag: No to all: both kept" test "$(cat "$dir/out-ex-none/app/readme.txt" "$dir/out-ex-none/app/docs/data.bin")" = "$(printf 'old\nold')"
  ran ex-rename && check "$tag: Rename: the new name typed, exit 0" test "$(driven ex-rename)" = 0
  ran ex-rename && check "$tag: Rename: old file kept" grep -qx old "$dir/out-ex-rename/app/readme.txt"
  ran ex-rename && check "$tag: Rename: new file under the new name" cmp -s "$dir/tree/app/readme.txt" "$dir/out-ex-rename/app/renamed.txt"
  ran ex-cancel && check "$tag: replace Cancel ends with 255" test "$(driven ex-cancel)" = 0
  ran ex-cancel && check "$tag: replace Cancel keeps the file" grep -qx old "$dir/out-ex-cancel/app/readme.txt"
  # The prompts' screenshots come from whichever cases ran.
  for s in password password-cancelled volume replace rename; do
    [ -f "$dir/$tag-$s.bmp" ] && keep_shot "$s"
  done
  for s in fresh summary errors extracting translated licence markup; do keep_shot "$s"; done
}
