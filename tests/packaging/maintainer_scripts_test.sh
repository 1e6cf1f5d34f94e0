#!/bin/bash
# The package's postinst and postrm against a stand-in udevadm that records
# its calls: where udev runs they reload the rules and apply them to the
# boxes already plugged in; where it does not (no udevadm, or no udev daemon
# as in a container or a chroot) they do nothing and never fail.
#   maintainer_scripts_test.sh PACKAGES_DIR VERSION
source "$(dirname "$0")/check.sh"
deb=$1/kelvousb-c_${2}_amd64.deb
[[ -f $deb ]] || { echo "missing $deb: build the packages first" >&2; exit 1; }
dpkg-deb -e "$deb" "$work/control"

# udevadm as it behaves on a machine of kind $1:
#   running   udev runs; two boxes are plugged in
#   no-daemon udevadm is there, its daemon is not (a container, a chroot)
#   failing   udev runs, two boxes are plugged in, and triggering them fails
make_udevadm() {
  local kind=$1 bin=$work/bin-$1
  mkdir -p "$bin"
  cat >"$bin/udevadm" <<SCRIPT
#!/bin/sh
echo "udevadm \$*" >>"$work/calls"
case "$kind:\$1" in
  no-daemon:*) echo "Failed to send reload request: No such file or directory" >&2; exit 1 ;;
  *:control) exit 0 ;;
esac
case "$kind:\$*" in
  *--dry-run*) echo /sys/devices/pci0000:00/usb1/1-1; echo /sys/devices/pci0000:00/usb1/1-4 ;;
  failing:*--action=change*) exit 1 ;;
esac
SCRIPT
  chmod +x "$bin/udevadm"
  echo "$bin"
}

reload="udevadm control --reload-rules"
query="udevadm trigger --dry-run --verbose --subsystem-match=usb --attr-match=idVendor=04d8 --attr-match=idProduct=00df"
box1="udevadm trigger --action=change --parent-match=/sys/devices/pci0000:00/usb1/1-1"
box2="udevadm trigger --action=change --parent-match=/sys/devices/pci0000:00/usb1/1-4"
mkdir -p "$work/bin-none"

# machine | script | argument | the udevadm calls, one per line
cases=(
  "running|postinst|configure|$reload
$query
$box1
$box2"
  "failing|postinst|configure|$reload
$query
$box1
$box2"
  "no-daemon|postinst|configure|$reload"
  "none|postinst|configure|"
  "running|postinst|abort-upgrade|"
  "running|postrm|remove|$reload"
  "running|postrm|purge|$reload"
  "running|postrm|upgrade|"
  "no-daemon|postrm|remove|$reload"
  "none|postrm|remove|"
)
for case in "${cases[@]}"; do
  machine=${case%%|*} rest=${case#*|}
  script=${rest%%|*} rest=${rest#*|}
  argument=${rest%%|*} expected=${rest#*|}
  if [[ $machine == none ]]; then bin=$work/bin-none; else bin=$(make_udevadm "$machine"); fi
  rm -f "$work/calls"
  touch "$work/calls"
  PATH=$bin check_exit 0 /bin/sh "$work/control/$script" "$argument"
  check_equal "$script $argument on a machine with udevadm $machine" "$expected" "$(cat "$work/calls")"
done

finish
