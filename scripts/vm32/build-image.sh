#!/usr/bin/env bash
# Makes sure the 32-bit test machine's image exists and prints its folder (the only line on
# standard output; progress goes to standard error).
#
# The image is Debian 12 with its stock 64-bit kernel (which runs 32-bit programs), 32-bit
# Wine, Xvfb and xdotool, the zh_CN.UTF-8 locale, and a WINEARCH=win32 prefix already
# initialised by one boot (that first start of a prefix costs a minute under TCG; every test
# run would pay it again). It lives outside the clone, in $KIV_VM32_CACHE (default
# /var/cache/kiv-vm32)/<recipe hash>/, so every clone on this machine shares it; the hash
# covers this script and scripts/vm32/guest/, so changing either builds a new image, and
# the images of other recipes are removed then. The build happens in a temporary folder
# renamed into place at the end: an interrupted build never leaves a half image. A lock
# keeps two builds from running at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${KIV_VM32_CACHE:-/var/cache/kiv-vm32}
hash=$(cd "$here" && cat build-image.sh guest/init.sh guest/wine.sh | sha256sum | cut -c1-16)
final=$cache/$hash
log() { echo "[vm32] $*" >&2; }

ready() { [ -f "$final/ready" ]; }
if ready; then echo "$final"; exit 0; fi
[ "$(id -u)" -eq 0 ] || { log "building the image needs root"; exit 1; }
for t in debootstrap mkfs.ext4 qemu-system-x86_64; do
  command -v "$t" >/dev/null || { log "missing $t (scripts/install-deps.sh installs it)"; exit 1; }
done
mkdir -p "$cache"
exec 9> "$cache/.lock"
log "waiting for the image lock" ; flock 9
if ready; then echo "$final"; exit 0; fi

# Leftovers of interrupted builds (the lock is ours, so none is running).
for d in "$cache"/.build-*; do
  [ -d "$d" ] || continue
  umount -R "$d/root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$d"
done

work=$cache/.build-$hash
root=$work/root
cleanup() {
  mountpoint -q "$root/proc" && umount -R "$root/proc"
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mkdir -p "$work"
SECONDS=0

# The same mirror as the host's apt sources.
mirror=$(sed -n 's/^URIs:[[:space:]]*\(http[^ ]*debian\)[[:space:]]*$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb[[:space:]]\+\(http[^ ]*debian\)[[:space:]]\+bookworm[[:space:]].*/\1/p' /etc/apt/sources.list 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}

log "debootstrap bookworm from $mirror (a few minutes)"
debootstrap --variant=minbase --include=linux-image-amd64,systemd-sysv,udev,kmod \
  bookworm "$root" "$mirror" > "$work/debootstrap.log" 2>&1 \
  || { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }

log "installing 32-bit Wine, Xvfb, xdotool, fonts and locales"
mount -t proc proc "$root/proc"
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"; chmod +x "$root/usr/sbin/policy-rc.d"
echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }
in_root dpkg --add-architecture i386
in_root apt-get update -qq > "$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_root apt-get install -y -qq --no-install-recommends \
  wine wine32:i386 xvfb xauth xdotool x11-utils fonts-wqy-zenhei locales >> "$work/apt.log" 2>&1 \
  || { tail -n 30 "$work/apt.log" >&2; exit 1; }
echo 'zh_CN.UTF-8 UTF-8' > "$root/etc/locale.gen"
in_root locale-gen > /dev/null
in_root apt-get clean
rm -rf "$root"/var/lib/apt/lists/* "$root/usr/sbin/policy-rc.d"
umount "$root/proc"

install -m 755 "$here/guest/init.sh" "$root/sbin/kiv-init"
install -m 755 "$here/guest/wine.sh" "$root/usr/local/bin/kiv-wine"
mkdir -p "$root/share" "$root/opt/kiv"
echo kiv-vm32 > "$root/etc/hostname"
cp "$root"/boot/vmlinuz-* "$work/vmlinuz"
cp "$root"/boot/initrd.img-* "$work/initrd.img"

# Room for the prefix and whatever a run writes outside the shared folder.
mb=$(( $(du -sm "$root" | cut -f1) + 1024 ))
log "making the ${mb} MiB root file system"
truncate -s "${mb}M" "$work/rootfs.img"
mkfs.ext4 -q -F -L kivroot -d "$root" "$work/rootfs.img"
rm -rf --one-file-system "$root"
log "root file system ready after $SECONDS s"

# One boot initialises the WINEARCH=win32 prefix inside the image.
log "first boot: initialising the 32-bit Wine prefix (about two minutes)"
bake=$work/bake
mkdir -p "$bake"
cat > "$bake/run.sh" <<'GUEST'
set -e
kiv-wine wineboot -i
wineserver -w
test -f "$WINEPREFIX/system.reg"
echo "prefix ready: $(du -sh "$WINEPREFIX" | cut -f1)"
GUEST
if ! bash "$here/boot.sh" "$work" "$bake" 900 --keep >&2; then
  log "initialising the prefix failed:"; sed 's/^/    /' "$bake/output.log" >&2 2>/dev/null || true
  exit 1
fi
rm -rf "$bake"

touch "$work/ready"
rm -rf --one-file-system "$final"
mv -T "$work" "$final"
trap - EXIT
for d in "$cache"/*; do
  [ "$d" = "$final" ] || { log "removing the image of an older recipe: $d"; rm -rf --one-file-system "$d"; }
done
log "image ready in $SECONDS s: $final"
echo "$final"
