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
  eval "parameters=\${parameters_$name:-}"
  insmod /lib/modules/$name.ko $parameters || echo "$name" >> /lib/modules/failed
done
# The read-only folders do not change while the guest runs: cached loosely,
# a program starts in half the time.
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /host
mount -t devtmpfs devtmpfs /host/dev
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t configfs configfs /host/sys/kernel/config
mount -t tmpfs tmpfs /host/tmp
mount -t tmpfs tmpfs /host/run
mkdir -p /host/tmp/work /host/run/lock
chmod 1777 /host/tmp /host/run/lock
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 work /host/tmp/work
# The source and build folders at their own paths: a mount point that the
# read-only root lacks (under /tmp or /run) is made in the tmpfs above it.
echo "$guest_shares" | while IFS='|' read -r tag path mode; do
  [ -n "$tag" ] || continue
  mkdir -p "/host$path" 2>/dev/null
  options=$mode
  [ "$mode" = ro ] && options=ro,cache=loose
  mount -t 9p -o trans=virtio,version=9p2000.L,$options,msize=262144 "$tag" "/host$path" ||
    echo "the guest cannot mount $path ($tag)" >> /host/tmp/work/missing
done
if [ -f /lib/modules/failed ]; then
  echo "the guest's kernel did not load the modules: $(cat /lib/modules/failed)" >> /host/tmp/work/missing
fi
if [ -f /host/tmp/work/missing ]; then
  echo 1 > /host/tmp/work/status
elif [ ! -e /host/dev/uhid ]; then
  echo "/dev/uhid is missing in the guest: the uhid module of the kernel package did not load" > /host/tmp/work/missing
  echo 1 > /host/tmp/work/status
else
  chroot /host /bin/sh "$guest_main" "$source_dir" "$build_dir" $scenarios
fi
sync
poweroff -f
