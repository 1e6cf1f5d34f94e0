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

for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

cmake --preset linux-wine
cmake --build --preset linux-wine
ctest --preset linux-wine

cmake --preset linux-asan
cmake --build --preset linux-asan
ctest --preset linux-asan -LE wine

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

cmake --workflow --preset package
