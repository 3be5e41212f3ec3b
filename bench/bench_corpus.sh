#!/usr/bin/env bash
# Packing on a mixed installer-like corpus against the usual archivers, in one run: size,
# packing time and unpacking time of `kiv a -m3 -s`, `kiv a -m5 -s`, gzip -9, bzip2 -9, xz -6
# and zstd -19, then the same for the text part alone (kiv -m5 against xz -6).
#
# The corpus is built from packages on this machine (Debian 12):
#   headers.tar  the C headers of linux-libc-dev (about 7 MB, text)
#   locales.tar  the locale sources of `locales`, /usr/share/i18n/locales (about 13 MB, text)
#   six x86-64 Windows DLLs of wine64 (about 36 MB: code, resources, debug data)
# The tars are made with sorted names and fixed times and owners, so the corpus is the same
# bytes on every run. Peers pack one tar of the corpus; kiv packs its files as one solid archive.
#
# Run by hand (not part of CI or ctest):
#   cmake --build build/host --target kiv && bash bench/bench_corpus.sh build/host [WORK_FOLDER]
# WORK_FOLDER (default: build/bench-corpus) keeps the corpus between runs (about 60 MB, plus
# about 70 MB while running). KIV_SETS overrides the kiv option sets, one "name:options" each,
# separated by ";", e.g. KIV_SETS='m5:-m5 -s;m5ppm:-m5 -s --ppm=8:64'.
# Two more peers are limited to the 4 MiB window that this archive format allows: xz -6 with a
# 4 MiB dictionary (the same window, with its arithmetic coding) and zstd -22 with a 4 MiB
# window (the same window, with Huffman-coded literals like this format's LZ). They show how
# much of the distance to xz -6 is the window and how much is the entropy coding; SKIP_SLOW=1
# leaves them out.
# Times are processor time (user + system, the figure to compare on this shared machine)
# followed by wall time. Prints the targets' ratios; exits 1 when a size target is missed.
set -eu
build=$(cd "${1:?build folder}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=${2:-$root/build/bench-corpus}
kiv=$build/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 2; }
for tool in gzip bzip2 xz zstd tar; do
  command -v $tool > /dev/null || { echo "missing $tool"; exit 2; }
done
dlls=(shell32 kernelbase user32 ntdll gdi32 kernel32)
dll_dir=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

mkdir -p "$work/corpus" "$work/text"
cd "$work"
tar_of() {  # tar_of OUTPUT DIRECTORY PATH... : a reproducible tar of PATHs under DIRECTORY
  local out=$1 dir=$2
  shift 2
  tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$dir" -cf "$out" "$@"
}
if [ ! -s corpus/locales.tar ]; then
  dpkg -L linux-libc-dev | grep '^/usr/include/.*\.h$' | sed 's|^/usr/include/||' | sort > headers.list
  tar_of corpus/headers.tar /usr/include -T headers.list
  tar_of corpus/locales.tar /usr/share/i18n locales
  for d in "${dlls[@]}"; do cp "$dll_dir/$d.dll" corpus/; done
  cp corpus/headers.tar corpus/locales.tar text/
  tar_of corpus.tar corpus .
  tar_of text.tar text .
fi

TIMEFORMAT='%U %S %R'
timed() {  # prints "cpu wall" of a command, its output thrown away
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{printf "%.2f %.2f\n", $1 + $2, $3}'
}
# Unpacking takes about a second, and this machine's speed swings by up to two times from one
# moment to the next: unpacking times are the least of three runs, and so are the packing times
# of kiv -m3 and bzip2 -9, which a target compares (the other packers run once).
best_of_three() {  # prints "cpu wall" of the run of a command with the least processor time
  { timed "$@"; timed "$@"; timed "$@"; } | sort -n | head -1
}
size_of() { stat -c %s "$1"; }

printf '%-12s %12s %8s %8s %8s %8s\n' packer bytes "pack-cpu" "wall" "unp-cpu" "wall"
declare -A SIZE PACK UNPACK
report() {  # report NAME BYTES "PACKCPU PACKWALL" "UNPCPU UNPWALL"
  SIZE[$1]=$2
  PACK[$1]=${3%% *}
  UNPACK[$1]=${4%% *}
  printf '%-12s %12d %8s %8s %8s %8s\n' "$1" "$2" $3 $4
}

kiv_add() {  # kiv_add SOURCE_DIR OPTIONS...: out.kiv afresh from the folder's contents
  local src=$1
  shift
  rm -f "$work/out.kiv" && (cd "$src" && "$kiv" a -q "$@" "$work/out.kiv" .)
}
kiv_extract() {  # out.kiv into a fresh folder `unpacked`
  rm -rf unpacked && mkdir unpacked && "$kiv" x -q -y out.kiv unpacked
}
run_kiv() {  # run_kiv NAME SOURCE_DIR OPTIONS...
  local name=$1 src=$2
  shift 2
  local p u
  local timer=timed
  [ "$name" = kiv-m3 ] && timer=best_of_three
  p=$($timer kiv_add "$src" "$@")
  u=$(best_of_three kiv_extract)
  local n
  n=$(size_of out.kiv)
  if ! diff -r "$src" unpacked > /dev/null; then
    echo "$name: the unpacked files differ from the corpus"
    exit 2
  fi
  report "$name" "$n" "$p" "$u"
}
run_peer() {  # run_peer NAME TAR EXTENSION COMMAND...
  local name=$1 tarfile=$2 ext=$3
  shift 3
  local p u
  local timer=timed
  [ "$name" = bzip2-9 ] && timer=best_of_three
  p=$($timer sh -c "$* -c $tarfile > out.$ext")
  u=$(best_of_three sh -c "$* -dc out.$ext > unpacked.tar")
  cmp -s unpacked.tar "$tarfile" || { echo "$name: round trip failed"; exit 2; }
  report "$name" "$(size_of out.$ext)" "$p" "$u"
  rm -f out.$ext unpacked.tar
}

sets=${KIV_SETS:-'kiv-m3:-m3 -s;kiv-m5:-m5 -s'}
IFS=';' read -ra kiv_sets <<< "$sets"
echo "mixed corpus: $(size_of corpus.tar) bytes (tar)"
for s in "${kiv_sets[@]}"; do
  # shellcheck disable=SC2086
  run_kiv "${s%%:*}" corpus ${s#*:}
done
run_peer gzip-9 corpus.tar gz gzip -9
run_peer bzip2-9 corpus.tar bz2 bzip2 -9
run_peer xz-6 corpus.tar xz xz -6
run_peer zstd-19 corpus.tar zst zstd -q -19
if [ "${SKIP_SLOW:-0}" != 1 ]; then
  run_peer xz-6-w4M corpus.tar xz xz --lzma2=preset=6,dict=4MiB
  run_peer zstd-22-w4M corpus.tar zst zstd -q --ultra -22 --zstd=wlog=22
fi
mixed_m5=${SIZE[kiv-m5]:-0}
mixed_m3=${SIZE[kiv-m3]:-0}
m3_cpu=${PACK[kiv-m3]:-0}
m5_unp=${UNPACK[kiv-m5]:-0}

echo "text part: $(size_of text.tar) bytes (tar)"
run_kiv text-kiv-m5 text -m5 -s
run_peer text-xz-6 text.tar xz xz -6

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
fail=0
r=$(ratio "$mixed_m5" "${SIZE[xz-6]}")
echo "kiv -m5 / xz -6 size (mixed):      $r (target <= 1.03)"
awk -v r="$r" 'BEGIN { exit !(r != "n/a" && r > 1.03) }' && fail=1
if [ -n "${SIZE[xz-6-w4M]:-}" ]; then
  echo "kiv -m5 / xz -6 size, both 4 MiB:  $(ratio "$mixed_m5" "${SIZE[xz-6-w4M]}") (no target: the window's share)"
  echo "kiv -m5 / zstd -22 size, 4 MiB:    $(ratio "$mixed_m5" "${SIZE[zstd-22-w4M]}") (no target: Huffman-coded peer)"
fi
r=$(ratio "${SIZE[text-kiv-m5]}" "${SIZE[text-xz-6]}")
echo "kiv -m5 / xz -6 size (text):       $r (target < 1)"
awk -v r="$r" 'BEGIN { exit !(r != "n/a" && r >= 1) }' && fail=1
r=$(ratio "$mixed_m3" "${SIZE[bzip2-9]}")
echo "kiv -m3 / bzip2 -9 size:           $r (target < 1)"
awk -v r="$r" 'BEGIN { exit !(r != "n/a" && r >= 1) }' && fail=1
echo "kiv -m3 / bzip2 -9 packing time:   $(ratio "$m3_cpu" "${PACK[bzip2-9]}") (target <= 1)"
echo "kiv -m5 / xz -6 unpacking time:    $(ratio "$m5_unp" "${UNPACK[xz-6]}") (target <= 1)"
rm -rf out.kiv unpacked
exit $fail
