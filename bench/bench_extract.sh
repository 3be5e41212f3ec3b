#!/usr/bin/env bash
# Extraction speed of the kiv tool against cp, in one run on the same disk: a stored archive
# of one file (1 GiB by default) is extracted with `kiv x`, and the same file is copied with
# `cp`; each is run a few times, alternating, after a warm-up, and the best times are compared
# (wall time, the target; processor time too, steadier on a busy machine).
# Target: kiv at most 1.25 times the time of cp.
#
# Run by hand (not part of CI or ctest):
#   cmake -S . -B build/b-tool -G Ninja -DKIV_BENCH=ON && cmake --build build/b-tool --target kiv
#   bash bench/bench_extract.sh build/b-tool [SIZE_MB] [ROUNDS] [WORK_FOLDER]
# WORK_FOLDER (default: a new folder under build/) needs about three times SIZE_MB free.
# Prints both times and the ratio; exits 1 when the ratio is above 1.25.
set -eu
build=$(cd "${1:?build folder}" && pwd)
size_mb=${2:-1024}
rounds=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
work=${4:-$root/build/bench-extract-$$}
kiv=$build/kiv
[ -x "$kiv" ] || { echo "missing $kiv"; exit 2; }
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Mixed data with no zero runs (cp would leave those as holes): random blocks and text.
python3 - data.bin "$size_mb" <<'EOF'
import os, sys
size = int(sys.argv[2]) << 20
block = os.urandom(1 << 20)
text = (b'setup files and their contents, line after line\n' * 21846)[: 1 << 20]
with open(sys.argv[1], 'wb') as f:
    for i in range(size >> 20):
        f.write(block if i % 2 == 0 else text)
EOF
"$kiv" a -q data.kiv data.bin > /dev/null

# Each run prints "wall user+sys" (bash's time keyword).
TIMEFORMAT='%R %U %S'
timed() { { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{print $1, $2 + $3}'; }
run_kiv() { rm -rf out && mkdir out && sync; timed "$kiv" x -q -y data.kiv out; }
run_cp() { rm -f copy.bin && sync; timed cp data.bin copy.bin; }
# A copy through user space in 64 KiB pieces (what an extractor that checks a CRC must do at
# least), to show how much of the gap to cp is cp's in-kernel copy (copy_file_range).
run_dd() { rm -f copy.bin && sync; timed dd if=data.bin of=copy.bin bs=64k status=none; }
min() { awk "BEGIN {print ($1 < $2) ? $1 : $2}"; }
run_kiv > /dev/null; run_cp > /dev/null  # warm-up: the sources in the page cache
wk=999999; ck=999999; wc=999999; cc=999999; wd=999999; cd=999999
for ((i = 0; i < rounds; i++)); do
  read -r w c <<< "$(run_kiv)"; wk=$(min "$w" "$wk"); ck=$(min "$c" "$ck")
  echo "round $i: kiv x ${w}s wall ${c}s cpu"
  read -r w c <<< "$(run_cp)"; wc=$(min "$w" "$wc"); cc=$(min "$c" "$cc")
  echo "round $i: cp    ${w}s wall ${c}s cpu"
  read -r w c <<< "$(run_dd)"; wd=$(min "$w" "$wd"); cd=$(min "$c" "$cd")
  echo "round $i: dd    ${w}s wall ${c}s cpu"
done
cmp -s data.bin out/data.bin || { echo "extracted data differs"; exit 2; }
ratio=$(awk "BEGIN {printf \"%.3f\", $wk / $wc}")
cpu_ratio=$(awk "BEGIN {printf \"%.3f\", $ck / ($cc > 0 ? $cc : 0.001)}")
echo "size ${size_mb} MiB, best of $rounds: kiv x ${wk}s, cp ${wc}s wall, ratio ${ratio} (target <= 1.25);" \
  "processor time kiv ${ck}s, cp ${cc}s, ratio ${cpu_ratio};" \
  "dd bs=64k ${wd}s wall ${cd}s processor time"
awk "BEGIN {exit !($ratio <= 1.25)}"
