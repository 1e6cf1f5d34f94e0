#!/bin/sh
# Inside the guest, in the chroot into the host's root: starts udevd and
# runs the scenario runner; its exit status goes to the work share.
#   guest_main.sh SOURCE_DIR BUILD_DIR [SCENARIO...]
source_dir=$1
build_dir=$2
shift 2
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
export HOME=/tmp
# udevd and udevadm refuse to act in a chroot unless told that it is meant.
export SYSTEMD_IGNORE_CHROOT=1
/lib/systemd/systemd-udevd --daemon
python3 "$source_dir/tests/kernel/scenarios.py" --build "$build_dir" --source "$source_dir" \
  --results /tmp/work/results.txt "$@" >/tmp/work/runner.log 2>&1
echo $? > /tmp/work/status
udevadm control --exit 2>/dev/null
