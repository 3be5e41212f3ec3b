#!/usr/bin/env bash
# kiv a -m3 on pictures and sound: a 24-bit bitmap and 8- and 16-bit wave files (made here:
# gradients with shaded discs, chords of sines) pack smaller than at -m2, which looks for
# no filter, and no larger than the same bytes whose file header is not recognised (those
# get only the block trial's delta filter), and test and extract back to their bytes, at
# -m3 and -m5 and with the RGB and audio filters forced.
# Usage: host_kiv_media.sh HOST_BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/check_common.sh"
kiv_setup "$1"

mkdir -p media plain
python3 - media <<'EOF_PY'
import math, random, struct, sys
d = sys.argv[1]
r = random.Random(5)
w, h = 300, 200
row = (w * 3 + 3) & ~3
px = bytearray()
for y in range(h):
    for x in range(w):
        disc = max(0.0, 1 - math.hypot(x - 120, y - 110) / 90)
        for c in range(3):
            px.append(min(255, 30 + c * 25 + x * (c + 1) // 6 + y // 4 + int(disc * 80) + r.randrange(4)))
    px += bytes(row - w * 3)
bmp = b'BM' + struct.pack('<IHHI', 54 + len(px), 0, 0, 54)
bmp += struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(px), 2835, 2835, 0, 0)
open(d + '/picture.bmp', 'wb').write(bmp + px)
def wave(name, channels, bits, frames):
    data = bytearray()
    for n in range(frames):
        for c in range(channels):
            v = 0.5 * math.sin(2 * math.pi * (220 + 110 * c) * n / 22050) + 0.3 * math.sin(2 * math.pi * 331 * n / 22050 + c)
            if bits == 8:
                data.append(128 + int(v * 120) + r.randrange(3) - 1)
            else:
                data += struct.pack('<h', int(v * 24000) + r.randrange(64) - 32)
    frame = channels * bits // 8
    fmt = struct.pack('<HHIIHH', 1, channels, 22050, 22050 * frame, frame, bits)
    body = b'WAVEfmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(data)) + data
    open(d + '/' + name, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
wave('mono8.wav', 1, 8, 120000)
wave('stereo16.wav', 2, 16, 50000)
EOF_PY
# The same bytes with the file magic broken: no filter is looked for.
for f in picture.bmp mono8.wav stereo16.wav; do
  { printf 'XX'; tail -c +3 "media/$f"; } > "plain/$f"
done

size() { stat -c %s "$1"; }
for f in picture.bmp mono8.wav stereo16.wav; do
  "$kiv" a -q -m3 "with-$f.kiv" "media/$f" > /dev/null 2>&1
  check "$f: add -m3 exit 0" [ $? -eq 0 ]
  "$kiv" a -q -m3 "unknown-$f.kiv" "plain/$f" > /dev/null 2>&1
  "$kiv" a -q -m2 "fast-$f.kiv" "media/$f" > /dev/null 2>&1
  a=$(size "with-$f.kiv"); b=$(size "unknown-$f.kiv"); c=$(size "fast-$f.kiv")
  echo "     $f: $(size "media/$f") bytes; -m3 $a, header unknown $b, -m2 $c"
  check "$f: -m3 smaller than -m2 by a tenth" [ $((a * 10)) -lt $((c * 9)) ]
  check "$f: no larger than with the header unknown" [ "$a" -le "$b" ]
  "$kiv" t "with-$f.kiv" > /dev/null 2>&1
  check "$f: test exit 0" [ $? -eq 0 ]
  "$kiv" x -q "with-$f.kiv" "out-$f" > /dev/null 2>&1
  check "$f: extracts to its bytes" cmp -s "media/$f" "out-$f/$f"
done

# Solid, best level: all three in one stream.
"$kiv" a -q -m5 -s solid.kiv media > /dev/null 2>&1
check "solid -m5: add exit 0" [ $? -eq 0 ]
"$kiv" x -q solid.kiv out-solid > /dev/null 2>&1
for f in picture.bmp mono8.wav stereo16.wav; do
  check "solid -m5: $f extracts to its bytes" cmp -s "media/$f" "out-solid/media/$f"
done

# Forced on every file: rows of 900 bytes, two channels.
for filter in rgb:900 audio:2; do
  "$kiv" a -q -m3 --filter=$filter "forced-${filter%%:*}.kiv" media > /dev/null 2>&1
  check "--filter=$filter: add exit 0" [ $? -eq 0 ]
  "$kiv" x -q "forced-${filter%%:*}.kiv" "out-${filter%%:*}" > /dev/null 2>&1
  for f in picture.bmp mono8.wav stereo16.wav; do
    check "--filter=$filter: $f extracts to its bytes" cmp -s "media/$f" "out-${filter%%:*}/media/$f"
  done
done
"$kiv" a -q -m3 --filter=rgb:10 bad.kiv media > /dev/null 2>&1
check "rgb rows of no whole pixels: usage error 7" [ $? -eq 7 ]

echo "$passed passed, $failed failed"
exit $fail
