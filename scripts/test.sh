#!/usr/bin/env bash
# Builds KelvoUSB-C for Linux and Windows and runs every test, all through the
# presets: the Windows builds (32-bit release, 64-bit for wine), the Linux
# build with the tests under wine of build-win64, the include check, the
# Linux build once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets (clang's libFuzzer, the same sanitizers), each for a
# bounded time from its seed corpus, and the packages (Debian packages and
# Windows zips) with their tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/check-includes.sh

# Builds and tests use every processor the machine has (ninja's and ctest's
# own settings win where they are set, e.g. on a shared machine); tests that
# need a screen, a prefix or the whole machine keep their locks and run
# alone as their properties say.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# CI keeps only the end of the log: when a test fails, it runs once more
# with its output at the end, where it can be read (and where a pass shows
# that it failed only once). The step fails either way.
run_tests() {
  ctest "$@" && return 0
  echo "== the failed tests once more, with their output ==" >&2
  ctest "$@" --rerun-failed --output-on-failure || true
  return 1
}

for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

cmake --preset linux-wine
cmake --build --preset linux-wine
# The Linux soaks run once, under the sanitizers below, where a killed and
# restarted program's memory faults show besides every property the soak
# checks; the soak under wine (the Windows store) runs here.
# Two at a time here, as before: every program under wine shares one wine
# session, whose device-change broadcasts reach every test's windows, and
# more wine tests at once let one test's notice land in another's window
# (seen at eight: DeviceChangeUnderWine got an arrival for its removal).
run_tests --preset linux-wine -E '^soak\.' --parallel 2

cmake --preset linux-asan
cmake --build --preset linux-asan
# The guest boot, the browser and the window read with real input run once,
# in the build above: under the sanitizers they would only repeat the same
# programs' outside view, slower. The window's code runs here in-process
# (the toolkit's and the window's suites). The fleet of 20 services runs
# once too: the service's MQTT code runs here under mqtt.kelvousbd.
run_tests --preset linux-asan -LE 'wine|kernel|browser|smoke|fleet' -E '^qt\.ui\.'

cmake --preset fuzz
cmake --build --preset fuzz
run_tests --preset fuzz

cmake --workflow --preset package
