#!/usr/bin/env bash
# boot.sh IMAGE_DIR SHARE_DIR SECONDS [--keep]
# Boots the 32-bit test machine of IMAGE_DIR (vmlinuz, initrd.img, rootfs.img) once, under
# TCG (this host has no usable KVM), with SHARE_DIR as its shared folder; the machine runs
# SHARE_DIR/run.sh and powers off (scripts/vm32/guest/init.sh). Without --keep the image is
# opened with -snapshot, so nothing the run does reaches the cached image.
# The machine is killed after SECONDS whatever it does; the guest bounds run.sh a minute and a
# tenth sooner (time to boot and power off under load) so that a hung case still leaves
# output.log and exit-code. Exit code: run.sh's, or 125
# when the machine failed (did not start, did not power off, or left no exit code).
set -u
img=$1 share=$(cd "$2" && pwd) limit=$3 keep=${4:-}
[ "$limit" -ge 120 ] || { echo "[vm32] give the machine at least 120 s" >&2; exit 125; }
snapshot=(-snapshot)
[ "$keep" = --keep ] && snapshot=()
for f in vmlinuz initrd.img rootfs.img; do
  [ -f "$img/$f" ] || { echo "[vm32] missing $img/$f" >&2; exit 125; }
done
rm -f "$share/exit-code" "$share/output.log" "$share/console.log"
SECONDS=0
timeout -k 10 "$limit" qemu-system-x86_64 -accel tcg,thread=multi -m 3072 -smp 2 \
  -display none -monitor none -serial "file:$share/console.log" -no-reboot -nic none \
  -kernel "$img/vmlinuz" -initrd "$img/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 init=/sbin/kiv-init panic=1 quiet kiv.timeout=$((limit - 60 - limit / 10))" \
  -drive "file=$img/rootfs.img,format=raw,if=virtio" "${snapshot[@]}" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none" \
  < /dev/null > "$share/qemu.log" 2>&1
qrc=$?
secs=$SECONDS
if [ $qrc -eq 124 ] || [ $qrc -eq 137 ]; then
  echo "[vm32] the machine did not power off within $limit s: killed (console: $share/console.log)" >&2
  exit 125
fi
if [ $qrc -ne 0 ]; then
  echo "[vm32] qemu failed with $qrc:" >&2; sed 's/^/    /' "$share/qemu.log" >&2; exit 125
fi
if [ ! -s "$share/exit-code" ]; then
  echo "[vm32] the machine left no exit code (console: $share/console.log):" >&2
  tail -n 20 "$share/console.log" | sed 's/^/    /' >&2
  exit 125
fi
rc=$(cat "$share/exit-code")
echo "[vm32] machine up and down in $secs s; run.sh exit code $rc"
exit "$rc"
