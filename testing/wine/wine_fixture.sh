#!/bin/bash
# The wine tests' fixture: one throw-away prefix, its own screen and one
# warm wine server for a whole test run.
#   wine_fixture.sh start STATE_DIR WIN64_BIN_DIR
#   wine_fixture.sh stop STATE_DIR
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

case "${1:-}" in
  start)
    state=$2 bin=$3
    for program in KelvoUSB-C.exe SimpleIO-UM.dll simpleio-sim.exe do-nothing.exe \
                   launch-exact.exe version-probe.exe read-message-box.exe close-window.exe \
                   device-change-listener.exe incomplete/SimpleIO-UM.dll; do
      if [[ ! -f "$bin/$program" ]]; then
        echo "wine fixture: $bin/$program is missing; build the win64 preset first" >&2
        exit 1
      fi
    done
    for tool in /usr/lib/wine/wine64 wineserver Xvfb; do
      if ! command -v "$tool" >/dev/null; then
        echo "wine fixture: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
      fi
    done
    kelvo_wine_start "$state" "$bin"
    ;;
  stop)
    kelvo_wine_stop "$2"
    ;;
  *)
    echo "usage: $0 start STATE_DIR WIN64_BIN_DIR | stop STATE_DIR" >&2
    exit 2
    ;;
esac
