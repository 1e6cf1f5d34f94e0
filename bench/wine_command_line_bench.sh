#!/bin/bash
# Wall time of a Windows command-line run under wine with a warm server:
# KelvoUSB-C.exe ALL off against 8 simulated boxes, next to do-nothing.exe
# (a windowed program that ends at once) started the same way, and the
# ratio of the two. An unknown command word (exit 20: the library is never
# loaded) shows what the program costs without the simulated boxes. The
# runs alternate, so that all of them see the same machine.
#   bench/wine_command_line_bench.sh WIN64_BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:?usage: $0 WIN64_BUILD_DIR [RUNS]}" && pwd)
runs=${2:-40}
bin=$build/bin
source "$(dirname "$0")/../testing/wine/wine_env.sh"
source "$(dirname "$0")/bench_figures.sh"

state=$(mktemp -d /tmp/kelvo-wine-bench.XXXXXX)
trap 'kelvo_wine_stop "$state"' EXIT
kelvo_wine_start "$state" "$bin"
export SIMPLEIO_SIM_BUS="Z:${state//\//\\}\\bus"
for i in 1 2 3 4 5 6 7 8; do
  "$KELVO_WINE" "$bin/simpleio-sim.exe" add "Box$i" >/dev/null
done

# Milliseconds (with fractions) that one run of the given command takes.
time_one_run() {
  local start end
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null 2>&1 || true
  end=$(date +%s%N)
  milliseconds $((end - start))
}

code=0
"$KELVO_WINE" "$bin/KelvoUSB-C.exe" ALL off >/dev/null 2>&1 || code=$?
if [[ $code -ne 10 ]]; then
  echo "KelvoUSB-C.exe ALL off ended with $code, not 10" >&2
  exit 1
fi

trivial=() program=() no_library=()
for ((run = 0; run < runs; run++)); do
  trivial+=("$(time_one_run "$KELVO_WINE" "$bin/do-nothing.exe")")
  program+=("$(time_one_run "$KELVO_WINE" "$bin/KelvoUSB-C.exe" ALL off)")
  no_library+=("$(time_one_run "$KELVO_WINE" "$bin/KelvoUSB-C.exe" ALL toggle)")
done

baseline=$(median_of "${trivial[@]}")
echo "runs each:                                $runs"
report_line 41 "do-nothing.exe, median:" "" "${trivial[@]}"
report_line 41 "KelvoUSB-C.exe ALL off (8 boxes), median:" "$baseline" "${program[@]}"
report_line 41 "KelvoUSB-C.exe ALL toggle (no library):" "$baseline" "${no_library[@]}"
