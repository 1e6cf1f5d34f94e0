#!/usr/bin/env bash
# The test level `kernel`: boots Debian's kernel once under QEMU (TCG), with
# the host's root shared read-only over 9p, and runs the scenario runner
# inside it as root of a chroot into the host's root, with udevd running.
# Every missing piece (QEMU, busybox, the kernel package, /dev/uhid in the
# guest) ends the level with one line naming it; nothing is skipped.
#
#   run_level.sh SOURCE_DIR BUILD_DIR KERNEL_CACHE [SCENARIO...]
set -euo pipefail

source_dir=$1
build_dir=$2
cache=$3
shift 3
work=$build_dir/tests/kernel/work
# The guest's whole run, boot included; the scenarios bound their own steps.
guest_timeout=${KELVO_KERNEL_GUEST_TIMEOUT:-420}

fail() {
  echo "kernel level: $*" >&2
  exit 1
}

command -v qemu-system-x86_64 >/dev/null ||
  fail "QEMU is missing: no qemu-system-x86_64 on PATH (Debian: qemu-system-x86, see scripts/install-deps.sh)"
busybox=$(command -v busybox || true)
[[ -n $busybox ]] && file -L "$busybox" | grep -q 'statically linked' ||
  fail "a static busybox is missing for the guest's first program (Debian: busybox-static)"
command -v cpio >/dev/null || fail "cpio is missing to pack the guest's initramfs (Debian: cpio)"

bash "$source_dir/tests/kernel/fetch_kernel.sh" "$cache" ||
  fail "Debian's kernel package cannot be had (apt-get download of linux-image-amd64's kernel into $cache failed, see above)"
kernel=$(ls "$cache"/unpacked/boot/vmlinuz-* | head -n 1)
modules=$(ls -d "$cache"/unpacked/lib/modules/* | head -n 1)

rm -rf "$work"
mkdir -p "$work/initramfs"/{bin,lib/modules,proc,sys,dev,host,etc}
cp "$busybox" "$work/initramfs/bin/busybox"
# The modules that the guest needs, in dependency order (no modprobe).
module_order="hid uhid hid-generic virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p"
for name in $module_order; do
  file=$(find "$modules" -name "$name.ko" | head -n 1)
  [[ -n $file ]] && cp "$file" "$work/initramfs/lib/modules/"
done
cat >"$work/initramfs/etc/kelvo-guest.env" <<ENV
module_order="$module_order"
guest_main="$source_dir/tests/kernel/guest_main.sh"
source_dir="$source_dir"
build_dir="$build_dir"
scenarios="$*"
ENV
cp "$source_dir/tests/kernel/guest_init.sh" "$work/initramfs/init"
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

mkdir -p "$work/share"
echo "kernel level: booting $(basename "$kernel") under QEMU (TCG)"
started=$(date +%s)
# setsid: the guest is a process group of its own, ended with it on timeout.
status=0
setsid timeout -k 10 "$guest_timeout" qemu-system-x86_64 -accel tcg -smp 2 -m 768 -nographic -no-reboot \
  -kernel "$kernel" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$work/share,mount_tag=work,security_model=none" \
  </dev/null >"$work/console.log" 2>&1 || status=$?
echo "kernel level: the guest ran $(($(date +%s) - started)) s"

if [[ -f $work/share/results.txt ]]; then cat "$work/share/results.txt"; fi
if [[ ! -f $work/share/status ]]; then
  tail -n 30 "$work/console.log" >&2
  if ((status == 124)); then fail "the guest did not finish within $guest_timeout s (console: $work/console.log)"; fi
  fail "the guest ended without a result (QEMU's status $status, console: $work/console.log)"
fi
if [[ -f $work/share/missing ]]; then fail "$(cat "$work/share/missing")"; fi
exit "$(cat "$work/share/status")"
