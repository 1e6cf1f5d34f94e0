#!/usr/bin/env bash
# Builds KelvoUSB-C for Linux and switches a few simulated boxes by alias,
# showing every call and its exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release

bin=build-linux-release/bin
export SIMPLEIO_SIM_BUS="$PWD/build-linux-release/demo-bus"
show() {
  printf '$ %s\n' "$*"
  set +e
  "$@"
  local code=$?
  set -e
  printf '  -> exit code %d\n' "$code"
}

"$bin/simpleio-sim" reset
echo "Simulated boxes (bus file $SIMPLEIO_SIM_BUS):"
"$bin/simpleio-sim" add "Büro-KL3" >/dev/null
"$bin/simpleio-sim" add "Lager" >/dev/null
"$bin/simpleio-sim" add --invalid >/dev/null
"$bin/simpleio-sim" list
echo
show "$bin/kelvousb-c" Büro-KL3 ON
show "$bin/kelvousb-c" Büro-KL3 status
show "$bin/kelvousb-c" Lager ein
show "$bin/kelvousb-c" ALL aus
show "$bin/kelvousb-c" Büro-KL3 '?'
show "$bin/kelvousb-c" ALL on
show "$bin/kelvousb-c" Lager reset
show "$bin/kelvousb-c" büro-kl3 on
show "$bin/kelvousb-c" Büro-KL3 toggle
echo
"$bin/simpleio-sim" list
echo
echo "Pin calls in the journal (ms since the reset): ALL on switches the boxes 200 ms apart,"
echo "reset switches off, waits 5 s and switches on again:"
"$bin/simpleio-sim" journal | grep -E 'SetPin|ClearPin\(3\)'


# The same boxes over HTTP: kelvousbd on loopback, on a port the system
# picks, without a token (loopback only), stopped again at the end.
echo
echo "The same boxes through the service kelvousbd (HTTP on loopback):"
service_log="$PWD/build-linux-release/demo-kelvousbd.log"
"$bin/kelvousbd" --config /dev/null --no-token --port 0 2>"$service_log" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$service_log")
  [[ -n "$port" ]] && break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "kelvousbd did not start:" >&2
  cat "$service_log" >&2
  exit 1
fi
url="http://127.0.0.1:$port/api/v1"
http() {
  printf '$ curl %s\n  ' "$*"
  curl -sS "$@"
  echo
}
http -H 'Accept: application/json' "$url/boxes"
http -X PUT -H 'Content-Type: application/json' -d '{"state":"on"}' "$url/boxes/Lager/state"
http "$url/boxes/Lager/state"
http -X POST "$url/all/off"
kill "$service_pid"
wait "$service_pid" || true
trap - EXIT
echo "Its log (one line per remote action):"
cat "$service_log"
echo "(in a browser: the page at http://127.0.0.1:4380/ of a running kelvousbd)"
