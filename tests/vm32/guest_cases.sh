# The run.sh of the release cases inside the 32-bit test machine (scripts/vm32/guest/init.sh
# starts it in the shared folder, with Xvfb and the machine's Wine prefix). For each line
# NAME<TAB>INSTALLER of cases.txt it runs the installer (a path in the shared folder) with /s
# in the empty folder out/NAME, and leaves the exit code in rc/NAME and the Wine output,
# whose debug channel carries the module's log lines, in log/NAME.raw.
set -u
share=$(pwd)
mkdir -p out rc log
SECONDS=0
# One persistent Wine server for all cases: the prefix's own services start once, not per case.
wineserver -p
echo "wine server up after $SECONDS s"
while IFS=$'\t' read -r name installer; do
  [ -n "$name" ] || continue
  mkdir -p "out/$name"
  start=$SECONDS
  (cd "out/$name" && WINEDEBUG=warn+debugstr timeout -k 5 180 kiv-wine "$share/$installer" /s \
     > /dev/null 2> "$share/log/$name.raw")
  rc=$?
  echo "$rc" > "rc/$name"
  echo "$name: exit code $rc after $((SECONDS - start)) s"
done < cases.txt
wineserver -k
echo "all cases in $SECONDS s"
