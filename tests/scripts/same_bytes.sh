#!/usr/bin/env bash
# Packs one varied set of inputs with two builds of kiv and compares every archive (and every
# volume) byte for byte: a change to the packer's code that must not change its output is
# checked with the kiv of the commit before it as OLD_KIV. Not part of the test command.
#
# Inputs: text (the repository's sources and docs), binaries (x86 code, the module), random
# and repetitive data, generated audio, image and table data, empty files, empty and nested
# folders, a non-ASCII name, fixed modification times. Switches: every -m level, solid,
# --ppm, --filter, comments (UTF-8 and 8-bit), an installer (--sfx with a fixed module file
# and --messages), volumes in both naming styles, --acl and --stream service blocks, and
# passwords (-p, -hp). The salt of an encrypted archive comes from /dev/urandom; when a C
# compiler is there, a small preload library hands both builds zeros from it instead, so
# those archives compare too (without one they are skipped and counted as such).
#
# Usage: same_bytes.sh OLD_KIV NEW_KIV [SOURCE_DIR]
# Cases with a switch the old build refuses (exit 7) are skipped and counted. Exit 0 when every
# archive is the same, 1 when one differs or a build fails where the other
# does not, 2 on a usage error.
set -u
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: same_bytes.sh OLD_KIV NEW_KIV [SOURCE_DIR]" >&2
  exit 2
fi
old=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
new=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
src=${3:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- a preload that makes /dev/urandom read as zeros (fixed salts) ---
preload=""
if command -v cc >/dev/null 2>&1; then
  cat >"$work/zero_random.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
static const char* Redirect(const char* path) {
  return path != 0 && strcmp(path, "/dev/urandom") == 0 ? "/dev/zero" : path;
}
int open(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...) = 0;
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list ap; va_start(ap, flags); int mode = va_arg(ap, int); va_end(ap);
  return real(Redirect(path), flags, mode);
}
int open64(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...) = 0;
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
  va_list ap; va_start(ap, flags); int mode = va_arg(ap, int); va_end(ap);
  return real(Redirect(path), flags, mode);
}
EOF
  if cc -shared -fPIC -O1 -o "$work/zero_random.so" "$work/zero_random.c" -ldl 2>/dev/null; then
    preload=$work/zero_random.so
  fi
fi

# --- the inputs ---
in=$work/in
mkdir -p "$in/tree/text" "$in/tree/bin" "$in/tree/empty_dir" "$in/tree/a/b/c" "$in/media"
for d in archive unpack pack docs; do
  [ -d "$src/$d" ] && cp -r "$src/$d" "$in/tree/text/"
done
for f in /bin/bash /bin/ls /usr/bin/env; do [ -f "$f" ] && cp "$f" "$in/tree/bin/"; done
: >"$in/tree/empty.txt"
: >"$in/tree/a/b/c/also_empty"
printf 'Grüße, 世界\n' >"$in/tree/Grüße 世界.txt"
printf 'line one\r\nline two\r\n' >"$in/tree/a/crlf.ini"
python3 - "$in" <<'EOF'
import math, random, struct, sys
root = sys.argv[1]
r = random.Random(26)
with open(root + "/tree/random.bin", "wb") as f: f.write(r.randbytes(300000))
with open(root + "/tree/runs.bin", "wb") as f:
    for i in range(200): f.write(bytes([i % 7]) * (i * 37 % 900 + 1))
# x86-like code: many call and jump opcodes with nearby targets.
code = bytearray()
for i in range(40000):
    k = r.randrange(6)
    if k == 0: code += b"\xE8" + struct.pack("<i", r.randrange(-5000, 5000))
    elif k == 1: code += b"\xE9" + struct.pack("<i", r.randrange(-5000, 5000))
    else: code += bytes([0x55, 0x8B, 0xEC, 0x83, 0xC4][k - 2:k])
with open(root + "/media/code.exe", "wb") as f: f.write(code)
# 16-bit stereo audio.
with open(root + "/media/tone.wav", "wb") as f:
    n = 60000
    data = b"".join(struct.pack("<hh", int(9000 * math.sin(i / 9.0)), int(7000 * math.sin(i / 13.0)))
                    for i in range(n))
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" +
            struct.pack("<I", len(data)) + data)
# A 24-bit image with smooth rows.
w, h = 300, 200
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes(((x + y) & 0xFF, (x * 2) & 0xFF, (y * 3) & 0xFF))
with open(root + "/media/picture.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
# A table of 12-byte records.
with open(root + "/media/table.dat", "wb") as f:
    for i in range(20000): f.write(struct.pack("<IIi", i, i * 3 + 7, 1000 - i))
EOF
printf 'Title=Same bytes\nText=A comment with several lines\nPath=%%ProgramFiles%%\\Same\n' >"$in/comment.txt"
printf 'Title=\xc7\xb0\xd1\xd4\n' >"$in/comment8.txt"
python3 -c "import sys; sys.stdout.buffer.write(b'MZ' + bytes(range(256)) * 40)" >"$in/module.exe"
printf 'sTitle=Translated\n' >"$in/messages.txt"
printf 'ACL bytes for the test\n' >"$in/acl.bin"
printf 'stream contents\n' >"$in/stream.bin"
find "$in" -exec touch -h -d '2024-03-05 06:07:08.123456700' {} +
touch -d '2023-11-12 13:14:15.5' "$in/tree/empty.txt" "$in/media/tone.wav"

# --- the cases: a name and the switches (the inputs follow) ---
cases=()
add() { cases+=("$*"); }
for m in 0 1 2 3 4 5; do
  add "m$m -m$m tree media"
  add "m${m}s -m$m -s tree media"
done
add "one_file -m3 media/code.exe"
add "empty_only -m3 tree/empty.txt"
add "ppm -m3 --ppm tree/text"
add "ppm_order -m5 --ppm=4:8 -s tree/text"
add "filter_e8 -m3 --filter=e8 media/code.exe"
add "filter_e8e9 -m3 --filter=e8e9 media/code.exe tree/bin"
add "filter_delta -m3 --filter=delta:3 media/picture.bmp media/table.dat"
add "threads1 -m3 --threads=1 tree media"
add "comment -m3 --comment comment.txt tree/a"
add "comment16 -m3 --comment comment.txt --comment-as=utf16 tree/a"
add "comment8 -m3 --comment comment8.txt --comment-as=bytes tree/a"
add "sfx -m3 --sfx module.exe --comment comment.txt tree/a media/tone.wav"
add "sfx_messages -m3 --sfx module.exe --messages messages.txt tree/a"
add "vol -m3 -v 100k tree media"
add "vol_old -m1 -v 64k --old-volume-names media"
add "vol_sfx -m3 -v 200k --sfx module.exe tree"
add "vol_stored -m0 -v 50k media/tone.wav"
add "acl -m3 --acl=acl.bin --stream=:extra=stream.bin tree/a"
if [ -n "$preload" ]; then
  add "pw -m3 -p secret tree/a media/code.exe"
  add "pw_solid -m5 -s -p secret tree/text"
  add "pw_ppm -m3 --ppm -p secret tree/a"
  add "hp -m3 -hpsecret tree/a media"
  add "hp_comment -m3 -hpsecret --comment comment.txt tree/a"
  add "pw_vol -m3 -p secret -v 100k media"
fi

pack() {  # KIV OUTDIR NAME SWITCHES...: packs into OUTDIR/NAME.kiv (or .exe) from the inputs
  local kiv=$1 outdir=$2 name=$3; shift 3
  local ext=kiv
  case " $* " in *" --sfx "*) ext=exe ;; esac
  mkdir -p "$outdir"
  (cd "$in" && env ${preload:+LD_PRELOAD="$preload"} "$kiv" a -q "$@" "$outdir/$name.$ext" \
     -- "${inputs[@]}" </dev/null >"$outdir/$name.log" 2>&1)
  echo $? >"$outdir/$name.rc"
}

compared=0
differ=0
notcompared=0
for c in "${cases[@]}"; do
  read -r name rest <<<"$c"
  # Switches (with the value of those that take one) first, then the inputs.
  fixed=()
  set -- $rest
  inputs=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --comment|--sfx|--messages|-v|-p) fixed+=("$1" "$2"); shift 2 ;;
      -*) fixed+=("$1"); shift ;;
      *) inputs+=("$1"); shift ;;
    esac
  done
  pack "$old" "$work/old" "$name" "${fixed[@]}"
  pack "$new" "$work/new" "$name" "${fixed[@]}"
  if [ "$(cat "$work/old/$name.rc")" = 7 ] && [ "$(cat "$work/new/$name.rc")" = 0 ]; then
    # A usage error of the old build only: a switch it does not know yet.
    echo "SKIPPED $name: the old build does not take these switches"
    notcompared=$((notcompared + 1))
    continue
  fi
  if [ "$(cat "$work/old/$name.rc")" != "$(cat "$work/new/$name.rc")" ]; then
    echo "DIFFERS $name: exit codes $(cat "$work/old/$name.rc") and $(cat "$work/new/$name.rc")"
    differ=$((differ + 1))
    continue
  fi
  if [ "$(cat "$work/old/$name.rc")" != 0 ]; then
    echo "FAILED  $name (both builds): $(head -c 200 "$work/old/$name.log")"
    differ=$((differ + 1))
    continue
  fi
  # Every file the case wrote (volumes too).
  files=$(cd "$work/old" && ls "$name".* 2>/dev/null | grep -v '\.\(log\|rc\)$' | sort -u)
  newfiles=$(cd "$work/new" && ls "$name".* 2>/dev/null | grep -v '\.\(log\|rc\)$' | sort -u)
  if [ "$files" != "$newfiles" ]; then
    echo "DIFFERS $name: files written: [$files] and [$newfiles]"
    differ=$((differ + 1))
    continue
  fi
  for f in $files; do
    compared=$((compared + 1))
    if ! cmp -s "$work/old/$f" "$work/new/$f"; then
      echo "DIFFERS $f: $(cmp "$work/old/$f" "$work/new/$f" 2>&1 | head -1)"
      differ=$((differ + 1))
    fi
  done
done
skipped=""
[ -n "$preload" ] || skipped=" (archives with a password skipped: no C compiler for fixed salts)"
echo "same_bytes: ${#cases[@]} cases ($notcompared not known to the old build), $compared files compared, $differ differ$skipped"
[ $differ -eq 0 ]
