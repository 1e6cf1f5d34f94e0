#!/usr/bin/env bash
# Puts the kernel modules NAME... and every module they depend on into
# TARGET, uncompressed (the guest's busybox insmod reads plain .ko files),
# and prints their names in an order that loads each after its
# dependencies. The dependencies are read from each module's .modinfo
# section, since the host has no depmod for the guest's kernel.
#
#   guest_modules.sh MODULES_DIR TARGET NAME...
set -euo pipefail
modules=$1
target=$2
shift 2
mkdir -p "$target"

declare -A placed=()
order=()

module_file() {
  # Module names treat - and _ alike; the files keep the one they were built with.
  local pattern=${1//[-_]/[-_]}
  find "$modules" -name "$pattern.ko*" -print -quit
}

place() {
  local name=${1//-/_}
  [[ -n ${placed[$name]:-} ]] && return 0
  placed[$name]=1
  local file
  file=$(module_file "$1")
  if [[ -z $file ]]; then
    # Built into the kernel: nothing to load.
    grep -Eq "/${1//[-_]/[-_]}\.ko(\.[a-z]+)?$" "$modules/modules.builtin" && return 0
    echo "kernel module $1 is neither in $modules nor built in" >&2
    return 1
  fi
  local plain="$target/$name.ko"
  case $file in
    *.xz) xz -dc "$file" >"$plain" ;;
    *.zst) zstd -qdc "$file" >"$plain" ;;
    *) cp "$file" "$plain" ;;
  esac
  local depends
  depends=$(objcopy -O binary --only-section=.modinfo "$plain" /dev/stdout | tr '\0' '\n' |
    sed -n 's/^depends=//p')
  local dependency
  for dependency in ${depends//,/ }; do place "$dependency"; done
  order+=("$name")
}

for name in "$@"; do place "$name"; done
echo "${order[*]}"
