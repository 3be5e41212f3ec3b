#!/usr/bin/env bash
# The file, scan and time-stamp tests again in fixed process time zones (with and without
# daylight saving, east and west of UTC): local-time conversions must hold in each.
# Usage: host_platform_time_zones.sh HOST_BUILD_DIR SOURCE_DIR
set -u
build=$1
# Each program with the tests of it that read or set times.
runs=("test_platform:TimeStamp*:DirScan*" "test_run:DiskFile*")
for run in "${runs[@]}"; do
  prog=$build/${run%%:*}
  [ -x "$prog" ] || { echo "missing $prog"; exit 1; }
done
fail=0
for zone in UTC0 CST-8 EST5EDT,M3.2.0,M11.1.0 NZST-12NZDT,M9.5.0,M4.1.0/3 '<-0330>3:30'; do
  for run in "${runs[@]}"; do
    prog=$build/${run%%:*}
    if TZ=$zone "$prog" --gtest_brief=1 --gtest_filter="${run#*:}" >/tmp/kiv_tz_$$.log 2>&1; then
      echo "ok   TZ=$zone ${run%%:*}"
    else
      echo "FAIL TZ=$zone ${run%%:*}"; cat /tmp/kiv_tz_$$.log; fail=1
    fi
  done
done
rm -f /tmp/kiv_tz_$$.log
exit $fail
