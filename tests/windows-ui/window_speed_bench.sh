#!/bin/bash
# Speed of the main window under wine with a warm server, beside the start of
# an empty window (empty-window.exe) measured the same way:
#   start  from launching KelvoUSB-C.exe to its window shown with 8 simulated
#          boxes listed (a driver polls for it every 10 ms from the launch on);
#   scan   one "HID-Init" scan of 16 boxes, library calls included, from the
#          click to the end of its handler (timed inside the driver), next to
#          the same library calls made by a program without a window.
# Each figure is a median and comes with its ratio to the empty window's start.
#   tests/windows-ui/window_speed_bench.sh WIN64_BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: $0 WIN64_BUILD_DIR [RUNS]}" && pwd)
runs=${2:-15}
bin=$build/bin
here=$(dirname "$0")

state=$(mktemp -d /tmp/kelvo-window-bench.XXXXXX)
trap '"$here/ui_fixture.sh" stop "$state"' EXIT
"$here/ui_fixture.sh" start "$state" "$bin"
source "$here/../windows/wine_env.sh"
kelvo_wine_env "$state"
export SIMPLEIO_SIM_BUS="Z:${state//\//\\}\\bus"
wine_run() { "$KELVO_WINE" "$@" </dev/null 2>/dev/null; }
driver() { wine_run "$bin/kelvo-ui-driver.exe" "$@"; }
sim() { wine_run "$bin/simpleio-sim.exe" "$@" >/dev/null; }

now_ns() { date +%s%N; }
milliseconds() { awk -v ns="$1" 'BEGIN { printf "%.1f\n", ns / 1000000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Milliseconds from the launch of "$@" until the driver call in $wait_for
# returns; then the program is closed and waited for.
time_start() {
  local start end program
  start=$(now_ns)
  "$KELVO_WINE" "$@" </dev/null >/dev/null 2>&1 &
  program=$!
  driver "${wait_for[@]}" >/dev/null
  end=$(now_ns)
  driver "${close_with[@]}" >/dev/null
  wait "$program" || true
  milliseconds $((end - start))
}

for i in $(seq 8); do sim add "Box$i"; done
empty=() window=()
for ((run = 0; run < runs; run++)); do
  wait_for=(wait-window "empty window" 15000) close_with=(close-window "empty window")
  empty+=("$(time_start "$bin/empty-window.exe")")
  wait_for=(wait 15000 rows=8) close_with=(close)
  window+=("$(time_start "$bin/KelvoUSB-C.exe")")
done

for i in $(seq 9 16); do sim add "Box$i"; done
"$KELVO_WINE" "$bin/KelvoUSB-C.exe" </dev/null >/dev/null 2>&1 &
program=$!
driver wait 15000 rows=16 >/dev/null
scans=()
for ((run = 0; run < runs; run++)); do
  scans+=("$(driver click Button_HIDInit | sed -n 's/^elapsed_us=//p' | awk '{ printf "%.2f\n", $1 / 1000 }')")
done
driver close >/dev/null
wait "$program" || true
calls=($(wine_run "$bin/scan-calls.exe" "$runs" | sed -n 's/^calls_us=//p' | awk '{ printf "%.2f\n", $1 / 1000 }'))

empty_median=$(printf '%s\n' "${empty[@]}" | median)
window_median=$(printf '%s\n' "${window[@]}" | median)
scan_median=$(printf '%s\n' "${scans[@]}" | median)
calls_median=$(printf '%s\n' "${calls[@]}" | median)
echo "runs each:                                      $runs"
echo "empty window shown (empty-window.exe), median:  $empty_median ms"
echo "KelvoUSB-C.exe shown with 8 boxes listed:       $window_median ms, ratio $(ratio "$window_median" "$empty_median")"
echo "scan of 16 boxes in the window (HID-Init):      $scan_median ms, ratio $(ratio "$scan_median" "$empty_median")"
echo "  its library calls alone (scan-calls.exe):     $calls_median ms, $(ratio "$scan_median" "$calls_median") of the scan per call time"
