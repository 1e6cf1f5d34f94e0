#!/bin/busybox sh
# The guest's first program: loads the modules, mounts the host's root and
# the work share, and runs the scenarios in a chroot into the host's root.
# It always powers the guest off, so that QEMU ends.
/bin/busybox --install -s /bin
. /etc/kelvo-guest.env
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for name in $module_order; do
  [ -f /lib/modules/$name.ko ] && insmod /lib/modules/$name.ko 2>/dev/null
done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host
mount -t devtmpfs devtmpfs /host/dev
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t tmpfs tmpfs /host/tmp
mount -t tmpfs tmpfs /host/run
mkdir -p /host/tmp/work /host/run/lock
chmod 1777 /host/tmp /host/run/lock
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 work /host/tmp/work
if [ ! -e /host/dev/uhid ]; then
  echo "/dev/uhid is missing in the guest: the uhid module of the kernel package did not load" > /host/tmp/work/missing
  echo 1 > /host/tmp/work/status
else
  chroot /host /bin/sh "$guest_main" "$source_dir" "$build_dir" $scenarios
fi
sync
poweroff -f
