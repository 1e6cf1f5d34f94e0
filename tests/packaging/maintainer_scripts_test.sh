#!/bin/bash
# The package's postinst and postrm against a stand-in udevadm that records
# its calls: where udev runs they reload the rules and apply them to the
# boxes already plugged in; where it does not (no udevadm, or no udev daemon
# as in a container or a chroot) they do nothing and never fail. Then the
# service's user and token, in a throw-away root (DPKG_ROOT).
#   maintainer_scripts_test.sh PACKAGES_DIR VERSION
source "$(dirname "$0")/check.sh"
deb=$1/kelvousb-c_${2}_amd64.deb
sim_deb=$1/kelvousb-c-sim_${2}_amd64.deb
for package in "$deb" "$sim_deb"; do
  [[ -f $package ]] || { echo "missing $package: build the packages first" >&2; exit 1; }
done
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

# The other tools the scripts use: the system's own, and stand-ins that
# record the making of the service's user instead of making it.
tools=$work/tools
mkdir -p "$tools"
for tool in cat chmod chown getent mkdir mv od rm rmdir tr; do
  ln -s "$(command -v "$tool")" "$tools/$tool"
done
make_user_tools() {
  local bin=$work/users-$1
  mkdir -p "$bin"
  for tool in $1; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/user-calls" >"$bin/$tool"
    chmod +x "$bin/$tool"
  done
  echo "$bin"
}
sysusers=$(make_user_tools systemd-sysusers)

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
  PATH=$bin:$sysusers:$tools DPKG_ROOT=$work/root-$machine check_exit 0 /bin/sh "$work/control/$script" "$argument"
  check_equal "$script $argument on a machine with udevadm $machine" "$expected" "$(cat "$work/calls")"
done

# The service's user and token. postinst makes the user from the package's
# sysusers.d file (or with groupadd and useradd without systemd) and the
# token: 64 hex digits, the folder 0750 and the file 0640; an upgrade keeps
# the token, a removal too, and only a purge takes it away.
root=$work/token-root
token=$root/etc/kelvousbd/token
run_script() {
  PATH=$work/bin-none:$1:$tools DPKG_ROOT=$root check_exit 0 /bin/sh "$work/control/$2" "${@:3}"
}
rm -f "$work/user-calls"
run_script "$sysusers" postinst configure
check_equal "the user made by sysusers" "systemd-sysusers kelvousbd.conf" "$(cat "$work/user-calls")"
[[ $(cat "$token") =~ ^[0-9a-f]{64}$ ]] || fail "the token is not 64 hex digits: $(cat "$token")"
check_equal "modes of the token's folder and file" "750 640" \
  "$(stat -c %a "$root/etc/kelvousbd") $(stat -c %a "$token")"
made=$(cat "$token")
run_script "$sysusers" postinst configure 2.4.0.0
check_equal "the token after an upgrade" "$made" "$(cat "$token")"
run_script "$sysusers" postrm remove
check_equal "the token after a removal" "$made" "$(cat "$token")"
run_script "$sysusers" postrm purge
[[ ! -e $token && ! -e $root/etc/kelvousbd ]] || fail "a purge leaves the token: $(ls -la "$root/etc/kelvousbd")"
run_script "$sysusers" postinst configure
[[ $(cat "$token") != "$made" ]] || fail "a new install makes the same token"

rm -f "$work/user-calls"
run_script "$(make_user_tools "groupadd useradd")" postinst configure
check_equal "the user made without systemd" "groupadd --system kelvousb
useradd --system --gid kelvousb --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --comment KelvoUSB-C service kelvousbd" \
  "$(cat "$work/user-calls")"
run_script "$sysusers" prerm remove
run_script "$sysusers" prerm upgrade

# The simulator's package makes the same user from its own sysusers.d file.
dpkg-deb -e "$sim_deb" "$work/sim-control"
rm -f "$work/user-calls"
PATH=$work/bin-none:$sysusers:$tools check_exit 0 /bin/sh "$work/sim-control/postinst" configure
check_equal "the simulator's user" "systemd-sysusers kelvousbd-sim.conf" "$(cat "$work/user-calls")"
for step in "prerm remove" "postrm remove" "postrm purge"; do
  PATH=$work/bin-none:$tools check_exit 0 /bin/sh "$work/sim-control/${step% *}" "${step#* }"
done

finish
