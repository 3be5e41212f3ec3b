# The run.sh of the release cases inside the 32-bit test machine (scripts/vm32/guest/init.sh
# starts it in the shared folder, with Xvfb and the machine's Wine prefix). For each line
# NAME<TAB>INSTALLER of cases.txt it runs the installer (a path in the shared folder) with /s
# in the empty folder /tmp/out/NAME, and leaves the exit code in rc/NAME, the Wine output
# (whose debug channel carries the module's log lines) in log/NAME.raw, and the extracted
# folder in out/NAME.tar. The folder is extracted on the machine's own disk and handed over
# as a POSIX tar because the shared folder keeps modification times to the second only;
# the tar keeps them to the nanosecond. Every installer runs through the dialog driver
# (kivdrive.exe); afterwards the dialog cases run one by one.
set -u
export share=$PWD
mkdir -p out rc log
SECONDS=0
# One persistent Wine server for all cases: the prefix's own services start once, not per case.
wineserver -p
# Wine draws the window frames itself (no window manager runs on Xvfb): screenshots show the
# captions.
kiv-wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1

run_case() {  # NAME INSTALLER
  local name=$1 installer=$2 dir=/tmp/out/$1 rc
  mkdir -p "$dir"
  # Through the dialog driver, which answers every window with OK (the error summary, Close).
  (cd "$dir" && WINEDEBUG=warn+debugstr timeout -k 5 300 kiv-wine "$share/kivdrive.exe" \
     "finish 280000" -- "$share/$installer" /s \
     > /dev/null 2> "$share/log/$name.raw")
  rc=$?
  tar --format=posix -cf "$share/out/$name.tar" -C "$dir" .
  echo "$rc" > "$share/rc/$name"
  echo "$name: exit code $rc after $SECONDS s"
}
export -f run_case
# The first program that makes a window starts Wine's desktop process, which the held server
# keeps from then on; two programs starting together race to start it, and the loser ends at
# once ("The explorer process failed to start"). So the first case runs alone, then two cases
# at a time: the machine has two processors and each case is mostly Wine starting.
IFS=$'\t' read -r first_name first_installer < cases.txt
run_case "$first_name" "$first_installer"
tail -n +2 cases.txt | tr '\t' '\n' | xargs -d '\n' -n 2 -P 2 bash -c 'run_case "$@"' run_case
echo "installer cases done after $SECONDS s"
# The start dialog, one case at a time (tests/scripts/dialog_cases.sh).
. ./dialog_cases.sh
# The intro with markup; of the prompt cases only the one that meets every prompt, and a
# cancelled password: each case costs the machine tens of seconds.
cases="fresh silent cancel damaged long plainsize translated licence decline licence-s"
export KIV_DIALOG_CASES="$cases markup silent1 silent2 replace keep combo pw-cancel"
dialog_drive "$share/dialog" "$share/kivdrive.exe" kiv-wine win32
. ./action_cases.sh
action_drive "$share/actions" "$share/kivdrive.exe" "$share/kivprobe.exe" kiv-wine win32
wineserver -k
echo "all cases in $SECONDS s"
