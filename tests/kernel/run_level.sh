#!/usr/bin/env bash
# The test level `kernel`: boots Debian's 6.12 kernel (one pinned package, named
# in fetch_kernel.sh) once under QEMU (TCG), with
# the host's root shared read-only over 9p (and the source and build folders
# at their own paths), and runs the scenario runner
# inside it as root of a chroot into the host's root, with udevd running.
# Every missing piece (QEMU, busybox, the kernel package, /dev/uhid in the
# guest) ends the level with one line naming it; nothing is skipped.
#
#   run_level.sh SOURCE_DIR BUILD_DIR KERNEL_CACHE [SCENARIO...]
# With KELVO_KERNEL_WIN64_BUILD set to a win64 build folder, the Windows
# library's scenarios under wine run too (scenarios_wine.py), from a wine
# prefix made on the host and kept in KELVO_KERNEL_WINE_CACHE; wine's channels
# for a diagnosis in KELVO_KERNEL_WINEDEBUG (its log: the work folder's wine.log).
set -euo pipefail

source_dir=$1
build_dir=$2
cache=$3
shift 3
work=$build_dir/tests/kernel/work
# The guest's whole run, boot included; the scenarios bound their own steps.
guest_timeout=${KELVO_KERNEL_GUEST_TIMEOUT:-540}
# The guest's processors (one host thread each under TCG).
guest_cpus=${KELVO_KERNEL_GUEST_CPUS:-2}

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

unpacked=$(bash "$source_dir/tests/kernel/fetch_kernel.sh" "$cache") ||
  fail "the guest's kernel package cannot be had (apt-get download into $cache failed, see above)"
kernel=$(ls "$unpacked"/boot/vmlinuz-* | head -n 1)
modules=$(ls -d "$unpacked"/lib/modules/* | head -n 1)

rm -rf "$work"
mkdir -p "$work/initramfs"/{bin,lib/modules,proc,sys,dev,host,etc}
cp "$busybox" "$work/initramfs/bin/busybox"
# The guest's drivers and their dependencies, in load order (the guest has
# no modprobe): the 9p shares, HID over uhid and over USB, the serial
# function's host side, and the USB gadget side on dummy_hcd.
module_order=$(bash "$source_dir/tests/kernel/guest_modules.sh" "$modules" "$work/initramfs/lib/modules" \
  9p 9pnet_virtio hid uhid hid-generic usbhid cdc-acm dummy_hcd libcomposite usb_f_hid usb_f_acm ${KELVO_KERNEL_WIN64_BUILD:+overlay}) ||
  fail "the kernel package lacks a module the guest needs (see above)"
gadget_controllers=12
# The folders the guest sees at their host paths, over the read-only root:
# a folder that the guest's own tmpfs on /tmp or /run would hide (a
# checkout under /tmp) is mounted explicitly. Another scenario set adds its
# folders here, as "TAG|PATH|ro" or "TAG|PATH|rw".
shares=("source|$source_dir|ro" "build|$build_dir|ro")
win64_build=${KELVO_KERNEL_WIN64_BUILD:-}
wine_prefix=
if [[ -n $win64_build ]]; then
  wine_prefix=$(bash "$source_dir/tests/kernel/wine_prefix.sh" "${KELVO_KERNEL_WINE_CACHE:-$cache}") ||
    fail "the wine prefix for the guest cannot be made on the host (see above)"
  shares+=("win64|$win64_build|ro" "wineprefix|$(dirname "$wine_prefix")|ro")
  # Wine's first start and its programs' starts, each seconds under TCG.
  guest_timeout=$((guest_timeout + 360))
fi
virtfs=()
guest_shares=""
for share in "${shares[@]}"; do
  IFS='|' read -r tag path mode <<<"$share"
  readonly_flag=""
  [[ $mode == ro ]] && readonly_flag=",readonly=on"
  virtfs+=(-virtfs "local,path=${path//,/,,},mount_tag=$tag,security_model=none,multidevs=remap$readonly_flag")
  guest_shares+="$share"$'\n'
done
cat >"$work/initramfs/etc/kelvo-guest.env" <<ENV
module_order="$module_order"
# One emulated USB controller per gadget chip that a scenario plugs at once.
parameters_dummy_hcd="num=$gadget_controllers"
guest_shares="$guest_shares"
guest_main="$source_dir/tests/kernel/guest_main.sh"
source_dir="$source_dir"
build_dir="$build_dir"
scenarios="$*"
export KELVO_WIN64_BUILD="$win64_build" KELVO_WINE_PREFIX="$wine_prefix" KELVO_WINEDEBUG="${KELVO_KERNEL_WINEDEBUG:--all}"
ENV
cp "$source_dir/tests/kernel/guest_init.sh" "$work/initramfs/init"
chmod +x "$work/initramfs/init"
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

mkdir -p "$work/share"
echo "kernel level: booting $(basename "$kernel") under QEMU (TCG, $guest_cpus processors)"
started=$(date +%s)
# setsid: the guest is a process group of its own, ended with it on timeout.
status=0
setsid timeout -k 10 "$guest_timeout" qemu-system-x86_64 -accel tcg -smp "$guest_cpus" -m 768 -nographic -no-reboot \
  -kernel "$kernel" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$work/share,mount_tag=work,security_model=none" "${virtfs[@]}" \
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
