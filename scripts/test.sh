#!/usr/bin/env bash
# Builds KelvoUSB-C for Linux and Windows and runs every test: the Linux
# build with warnings as errors, the Windows builds under wine, and the Linux
# build once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=2
win_args=()
if [[ -f cmake/toolchain-mingw-x86_64.cmake ]]; then
  for arch in i686 x86_64; do
    cmake -S . -B "build/win-$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$arch.cmake" -DKELVO_WERROR=ON
    cmake --build "build/win-$arch" -j "$jobs"
  done
  win_args=(-DKELVO_WIN64_BUILD_DIR="$PWD/build/win-x86_64")
fi

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_WERROR=ON "${win_args[@]}"
cmake --build build/linux -j "$jobs"
(cd build/linux && ctest --output-on-failure -j "$jobs")

cmake -S . -B build/linux-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_WERROR=ON \
  -DKELVO_SANITIZE=ON -DKELVO_BUILD_BENCHMARKS=OFF
cmake --build build/linux-asan -j "$jobs"
(cd build/linux-asan && ctest --output-on-failure -j "$jobs" -LE wine)
