#!/bin/bash
# The Linux window tests' fixture: a screen (Xvfb) and a session bus with the
# accessibility bus of their own, since real input must never reach another
# test's window. The tests read STATE_DIR/env for DISPLAY and the bus address.
#   qt_ui_fixture.sh start STATE_DIR
#   qt_ui_fixture.sh stop STATE_DIR
set -euo pipefail

stop_pid() {
  local file=$1
  [[ -f $file ]] || return 0
  local pid
  pid=$(cat "$file")
  kill "$pid" 2>/dev/null || true
  rm -f "$file"
}

case "${1:-}" in
  start)
    state=$2
    for tool in Xvfb xdotool setxkbmap xwininfo dbus-daemon /usr/libexec/at-spi-bus-launcher \
                /usr/bin/python3; do
      if ! command -v "$tool" >/dev/null; then
        echo "qt window fixture: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
      fi
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || {
      echo "qt window fixture: python3-pyatspi is missing" >&2; exit 1; }
    mkdir -p "$state"
    "$0" stop "$state"
    # Xvfb picks a free display itself and names it on the descriptor.
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    display=""
    for _ in $(seq 300); do
      read -r -t 0.1 display <&3 && break
    done
    exec 3<&-
    [[ -n $display ]] || { echo "qt window fixture: Xvfb did not start" >&2; exit 1; }
    # The euro sign on AltGr+E, as on a German keyboard: real keys type it.
    # A character outside the keymap, which xdotool maps in for a moment,
    # can reach a loaded program after the keymap has changed back.
    setxkbmap -display ":$display" -layout us -option lv3:ralt_switch -option eurosign:e
    bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null \
          | { read -r address; read -r pid; echo "$pid" >"$state/dbus.pid"; echo "$address"; })
    DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="$bus" \
      setsid /usr/libexec/at-spi-bus-launcher --launch-immediately \
      </dev/null >"$state/at-spi.log" 2>&1 &
    echo $! >"$state/at-spi.pid"
    {
      echo "DISPLAY=:$display"
      echo "DBUS_SESSION_BUS_ADDRESS=$bus"
    } >"$state/env"
    # A program started before the accessibility bus answers stays off it.
    # On a loaded machine the bus takes many seconds to come up.
    for _ in $(seq 600); do
      if DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.a11y.Bus \
           /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        # The registry starts on its first client; a program that comes
        # before it is never listed. Ask for the desktop once, as a reader.
        if DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="$bus" timeout 30 /usr/bin/python3 -c \
             'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' >/dev/null 2>&1; then
          exit 0
        fi
      fi
      sleep 0.1
    done
    echo "qt window fixture: the accessibility bus did not start" >&2
    exit 1
    ;;
  stop)
    state=$2
    stop_pid "$state/at-spi.pid"
    stop_pid "$state/dbus.pid"
    stop_pid "$state/xvfb.pid"
    ;;
  *)
    echo "usage: $0 start STATE_DIR | stop STATE_DIR" >&2
    exit 2
    ;;
esac
