#!/usr/bin/env bash
# The level's start from a checkout under /tmp, where the guest's own tmpfs
# would hide it: copies what the scenarios read from SOURCE_DIR and
# BUILD_DIR into a fresh folder under /tmp, and runs one scenario of the
# level from there. The folder is removed at the end.
#
#   from_any_folder.sh SOURCE_DIR BUILD_DIR KERNEL_CACHE SCENARIO...
set -euo pipefail
source_dir=$1
build_dir=$2
cache=$3
shift 3
copy=$(mktemp -d /tmp/kelvo-checkout.XXXXXX)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/src" "$copy/build"
while read -r entry; do
  from=${entry%%/*}
  path=${entry#*/}
  case $from in
    source) mkdir -p "$copy/src/$(dirname "$path")" && cp -a "$source_dir/$path" "$copy/src/$path" ;;
    build) mkdir -p "$copy/build/$(dirname "$path")" && cp -a "$build_dir/$path" "$copy/build/$path" ;;
  esac
done < <(python3 "$source_dir/tests/kernel/scenarios.py" --list-files)
bash "$copy/src/tests/kernel/run_level.sh" "$copy/src" "$copy/build" "$cache" "$@"
