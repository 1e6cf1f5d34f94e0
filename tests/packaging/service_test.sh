#!/bin/bash
# The service as the packages bring it: the units pass systemd-analyze
# verify (where it runs) and hold the hardening they promise, the settings
# files are conffiles whose lines the program reads, the man page renders,
# and the simulator's kelvousbd, unpacked, serves its simulated boxes over
# HTTP and stops on SIGTERM with 0.
#   service_test.sh PACKAGES_DIR VERSION
source "$(dirname "$0")/check.sh"
packages=$1 version=$2
root=$work/root
for package in kelvousb-c kelvousb-c-sim; do
  deb=$packages/${package}_${version}_amd64.deb
  [[ -f $deb ]] || { echo "missing $deb: build the packages first" >&2; exit 1; }
  dpkg-deb -x "$deb" "$root"
  dpkg-deb -e "$deb" "$work/control-$package"
done
check_equal "conffiles of kelvousb-c" "/etc/kelvousbd.conf" "$(cat "$work/control-kelvousb-c/conffiles")"
check_equal "conffiles of kelvousb-c-sim" "/etc/kelvousbd-sim.conf" \
  "$(cat "$work/control-kelvousb-c-sim/conffiles")"
units=$root/usr/lib/systemd/system

# What each unit promises, line by line.
for unit in kelvousbd kelvousbd-sim; do
  file=$units/$unit.service
  for line in "Type=notify" "WatchdogSec=30" "User=kelvousbd" "Group=kelvousb" "NoNewPrivileges=yes" \
              "ProtectSystem=strict" "ProtectHome=yes" "PrivateTmp=yes" "CapabilityBoundingSet=" \
              "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK" "SystemCallFilter=@system-service" \
              "RestartPreventExitStatus=1 2 30" "LimitNOFILE=65536" "TimeoutStopSec=20" "WantedBy=multi-user.target"; do
    check_contains "$unit.service" "$file" "$line"
  done
done
check_contains "kelvousbd.service" "$units/kelvousbd.service" "ExecStart=/usr/lib/kelvousb-c/kelvousbd"
check_contains "kelvousbd.service" "$units/kelvousbd.service" "DeviceAllow=char-hidraw rw"
check_contains "kelvousbd-sim.service" "$units/kelvousbd-sim.service" \
  "ExecStart=/usr/lib/kelvousb-c-sim/kelvousbd --config /etc/kelvousbd-sim.conf"
check_contains "kelvousbd-sim.service" "$units/kelvousbd-sim.service" \
  "Environment=SIMPLEIO_SIM_BUS=/var/lib/kelvousbd-sim/bus"
check_contains "kelvousbd-sim.service" "$units/kelvousbd-sim.service" "StateDirectory=kelvousbd-sim"
check_equal "the user in sysusers.d" "$(cat "$root/usr/lib/sysusers.d/kelvousbd.conf")" \
  "$(cat "$root/usr/lib/sysusers.d/kelvousbd-sim.conf")"
check_contains "sysusers.d" "$root/usr/lib/sysusers.d/kelvousbd.conf" "g kelvousb -"

# systemd's own check of the units, in the unpacked root (the programs they
# start are there, the system's own units are copied beside them, the man
# page named in Documentation= is found through MANPATH). A unit with a
# misspelt key must fail the same check, so that it is known to look.
verify_unit() {
  MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" "$units/$1.service" >"$work/verify.out" 2>&1 &&
    ! grep -q "$1.service" "$work/verify.out"
}
if command -v systemd-analyze >/dev/null 2>&1 && [[ -d /lib/systemd/system ]]; then
  cp -rn /lib/systemd/system/. "$units/"
  for unit in kelvousbd kelvousbd-sim; do
    verify_unit "$unit" || fail "systemd-analyze verify $unit.service: $(cat "$work/verify.out")"
  done
  sed 's/^NoNewPrivileges=yes$/NoNewPrivilege=yes/' "$units/kelvousbd.service" >"$units/misspelt.service"
  verify_unit misspelt && fail "systemd-analyze verify finds nothing wrong with a misspelt key"
  rm "$units/misspelt.service"
else
  echo "systemd-analyze or the system's units are missing: the units are not verified" >&2
fi

# Every setting in the shipped files (commented defaults included) is one
# the program reads: uncommented, each file starts the service's settings.
daemon=$root/usr/lib/kelvousb-c-sim/kelvousbd
sed -n 's/^# \([a-z-]* = .*\)$/\1/p' "$root/etc/kelvousbd.conf" |
  grep -v '^\(no-token\|tls-cert\|tls-key\|mqtt-[a-z]*\|token-file\) =' >"$work/defaults.conf"
[[ $(wc -l <"$work/defaults.conf") -ge 4 ]] || fail "the settings file shows too few defaults"
check_exit 0 "$daemon" --config "$work/defaults.conf" --help
check_exit 0 "$root/usr/sbin/kelvousbd" --version
check_contains "kelvousbd --version" "$work/last.out" "kelvousbd $version"

# The man page.
MANWIDTH=200 man --warnings -E UTF-8 -l "$root/usr/share/man/man8/kelvousbd.8.gz" >"$work/man.txt" 2>"$work/man.err"
check_equal "warnings of kelvousbd(8)" "" "$(cat "$work/man.err")"
for text in "EXIT STATUS" "SAFETY" "/etc/kelvousbd/token" "--no-token" "--listen ADDR" "30" "curl -u :"; do
  check_contains "kelvousbd(8)" "$work/man.txt" "$text"
done

# The simulator's service, unpacked, over a bus of the test's own; ended by
# SIGTERM, and killed if it does not end in time.
export SIMPLEIO_SIM_BUS=$work/bus
"$root/usr/bin/simpleio-sim" reset
"$root/usr/bin/simpleio-sim" add Lab >/dev/null
sed 's/^port = 4381$/port = 0/' "$root/etc/kelvousbd-sim.conf" >"$work/sim.conf"
setsid "$daemon" --config "$work/sim.conf" --no-token 2>"$work/daemon.err" &
service_pid=$!
trap 'kill -KILL -- "-$service_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/daemon.err")
  [[ -n $port ]] && break
  sleep 0.1
done
if [[ -z $port ]]; then
  fail "the simulator's kelvousbd did not start: $(cat "$work/daemon.err")"
else
  check_equal "healthz" "200" "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/healthz")"
  curl -s -H 'Accept: application/json' "http://127.0.0.1:$port/api/v1/boxes" >"$work/boxes.json"
  check_contains "the boxes" "$work/boxes.json" '"alias":"Lab"'
  check_equal "PUT 1" "200" "$(curl -s -o /dev/null -w '%{http_code}' -X PUT -H 'Content-Type: text/plain' \
    --data 1 "http://127.0.0.1:$port/api/v1/boxes/Lab/state")"
  check_equal "the box after PUT 1" "1 0" "$("$root/usr/bin/simpleio-sim" pins 0)"
fi
kill -TERM "$service_pid"
status=0
for _ in $(seq 100); do
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$service_pid" || status=$?
check_equal "exit code after SIGTERM" "0" "$status"

finish
