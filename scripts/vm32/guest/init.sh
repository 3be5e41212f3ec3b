#!/bin/bash
# First process of the 32-bit test machine (kernel argument init=/sbin/kiv-init).
# Mounts what Wine needs, mounts the host's shared folder on /share, starts Xvfb, runs
# /share/run.sh as root with its output in /share/output.log and its exit code in
# /share/exit-code, and powers the machine off. The kernel argument kiv.timeout=SECONDS
# bounds run.sh, so a hung case still leaves its output and an exit code (124) behind.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root
say() { echo "[guest] $*" > /dev/console; }
off() {
  sync
  umount /share 2>/dev/null
  mount -o remount,ro / 2>/dev/null
  echo o > /proc/sysrq-trigger
  sleep 30
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount -o remount,rw /
hostname kiv-vm32

# The shared folder: the 9p modules come from the root's module tree.
modprobe -q 9pnet_virtio; modprobe -q 9p
if ! mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=none share /share; then
  say "cannot mount the shared folder"; off
fi
if [ ! -f /share/run.sh ]; then
  say "the shared folder holds no run.sh"; echo 127 > /share/exit-code; off
fi

limit=600
for a in $(cat /proc/cmdline); do
  case $a in kiv.timeout=*) limit=${a#kiv.timeout=} ;; esac
done

# Wine needs an X display even for programs that show no window.
Xvfb :0 -screen 0 1024x768x24 -nolisten tcp > /tmp/xvfb.log 2>&1 &
for i in $(seq 1 50); do [ -e /tmp/.X11-unix/X0 ] && break; sleep 0.2; done
export DISPLAY=:0
export WINEPREFIX=/opt/kiv/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

say "running run.sh (at most ${limit} s)"
(cd /share && timeout -k 5 "$limit" bash /share/run.sh > /share/output.log 2>&1)
rc=$?
echo "$rc" > /share/exit-code
say "run.sh ended with $rc"
wineserver -k 2>/dev/null
off
