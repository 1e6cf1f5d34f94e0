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

