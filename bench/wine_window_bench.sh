#!/bin/bash
# Speed of the main window under wine with a warm server, beside the start of
# an empty window (empty-window.exe) measured the same way:
#   start  from launching KelvoUSB-C.exe to its window shown with 8 simulated
#          boxes listed (a driver polls for it every 10 ms from the launch on);
#   scan   one "HID-Init" scan of 16 boxes, library calls included, from the
#          click to the end of its handler (timed inside the driver); beside
#          it the time from the scan's first library call to its last, as the
#          simulated library's journal has it (1 ms steps): the rest is what
#          the window itself adds.
# Each figure is a median and comes with its ratio to the empty window's start.
#   bench/wine_window_bench.sh WIN64_BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: $0 WIN64_BUILD_DIR [RUNS]}" && pwd)
runs=${2:-15}
bin=$build/bin
here=$(dirname "$0")

state=$(mktemp -d /tmp/kelvo-window-bench.XXXXXX)
trap '"$here/../testing/wine/wine_fixture.sh" stop "$state"' EXIT
"$here/../testing/wine/wine_fixture.sh" start "$state" "$bin"
source "$here/../testing/wine/wine_env.sh"
source "$here/bench_figures.sh"
kelvo_wine_env "$state"
export SIMPLEIO_SIM_BUS="Z:${state//\//\\}\\bus"
wine_run() { "$KELVO_WINE" "$@" </dev/null 2>/dev/null; }
driver() { wine_run "$bin/kelvo-ui-driver.exe" "$@"; }
sim() { wine_run "$bin/simpleio-sim.exe" "$@" >/dev/null; }
fresh_bus() {
  sim reset
  for i in $(seq "$1"); do sim add "Box$i"; done
}

now_ns() { date +%s%N; }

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

fresh_bus 8
empty=() window=()
for ((run = 0; run < runs; run++)); do
  wait_for=(wait-window "empty window" 15000) close_with=(close-window "empty window")
  empty+=("$(time_start "$bin/empty-window.exe")")
  wait_for=(wait 15000 rows=8) close_with=(close)
  window+=("$(time_start "$bin/KelvoUSB-C.exe")")
done

fresh_bus 16
"$KELVO_WINE" "$bin/KelvoUSB-C.exe" </dev/null >/dev/null 2>&1 &
program=$!
driver wait 15000 rows=16 >/dev/null
# From the last scan's InitMCP2200 to the journal's last call, in ms.
last_scan_calls_ms() {
  wine_run "$bin/simpleio-sim.exe" journal |
    awk '/ InitMCP2200\(/ { first = $1 } { last = $1 } END { print last - first }'
}
scans=() calls=()
for ((run = 0; run < runs; run++)); do
  scans+=("$(driver click Button_HIDInit | sed -n 's/^elapsed_us=//p' | awk '{ printf "%.2f\n", $1 / 1000 }')")
  calls+=("$(last_scan_calls_ms)")
done
driver close >/dev/null
wait "$program" || true

baseline=$(median_of "${empty[@]}")
echo "runs each:                                      $runs"
report_line 47 "empty window shown (empty-window.exe), median:" "" "${empty[@]}"
report_line 47 "KelvoUSB-C.exe shown with 8 boxes listed:" "$baseline" "${window[@]}"
report_line 47 "scan of 16 boxes in the window (HID-Init):" "$baseline" "${scans[@]}"
echo "  first to last library call of the scan:       $(median_of "${calls[@]}") ms (journal)"
