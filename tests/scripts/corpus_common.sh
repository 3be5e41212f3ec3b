# Shared by the corpus round trips: builds a real corpus in $1 (x86-64 DLLs from the Wine
# packages, C and C++ headers, and one file larger than the 4 MiB window) of about 40 MB.
make_corpus() {
  local dst=$1
  mkdir -p "$dst/dll" "$dst/include" "$dst/big"
  local dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  # DLLs in name order up to about 12 MB, none above 3 MB.
  local total=0 f size
  for f in "$dlls"/*.dll; do
    [ -f "$f" ] || continue
    size=$(stat -c %s "$f")
    [ "$size" -le 3000000 ] || continue
    cp "$f" "$dst/dll/"
    total=$((total + size))
    [ $total -lt 12000000 ] || break
  done
  for d in /usr/include/linux /usr/include/x86_64-linux-gnu; do
    [ -d "$d" ] && cp -r "$d" "$dst/include/" 2>/dev/null
  done
  # Windows names ignore case: keep one of each group of names that differ only in case
  # (the headers have a few, e.g. xt_DSCP.h beside xt_dscp.h).
  python3 - "$dst" <<'PY'
import os, sys
seen = set()
for root, dirs, files in os.walk(sys.argv[1]):
    for f in sorted(files):
        key = os.path.join(root, f).lower()
        if key in seen:
            os.remove(os.path.join(root, f))
        seen.add(key)
PY
  # Larger than the window: headers and code interleaved, so matches reach far back.
  cat "$dst"/dll/*.dll 2>/dev/null | head -c 6000000 > "$dst/big/part1"
  find "$dst/include" -type f -name '*.h' | sort | head -n 400 | xargs cat 2>/dev/null | head -c 4000000 > "$dst/big/part2"
  cat "$dst/big/part1" "$dst/big/part2" "$dst/big/part1" > "$dst/big/window.bin"
  rm -f "$dst/big/part1" "$dst/big/part2"
}
