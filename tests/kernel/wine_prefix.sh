#!/usr/bin/env bash
# Makes the wine prefix that the guest's cases under wine start from, once
# per machine and wine version, on the host (a first start in the guest
# would take minutes under TCG), and prints its folder. The guest lays a
# writable layer of its own over it, so the cached prefix is never changed.
# What the prefix holds beyond wine's defaults:
# - winebus's SDL bus off: with it on, winebus offers no hidraw device;
#   and its input devices (the guest's keyboard) off, which are no boxes;
# - the graphics driver "null": the guest has no screen, and the notices of
#   device changes still reach windows that are never shown.
#   wine_prefix.sh CACHE
set -euo pipefail
cache=$1
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || { echo "wine64 is missing (Debian: wine64, see scripts/install-deps.sh)" >&2; exit 1; }
version=$("$wine" --version | tr -cs 'A-Za-z0-9.' '-' | sed 's/-$//')
folder=$cache/wine-prefix/$version
if [[ -f $folder/ready ]]; then
  echo "$folder/prefix"
  exit 0
fi

mkdir -p "$cache/wine-prefix"
# Two builds on one machine may both get here: the second waits for the first.
exec 9>"$cache/wine-prefix/.lock"
flock 9
if [[ -f $folder/ready ]]; then
  echo "$folder/prefix"
  exit 0
fi

partial=$folder.partial
rm -rf "$partial" "$folder"
mkdir -p "$partial/prefix"
export WINEPREFIX=$partial/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
log=$partial/make.log
step() {
  echo "== $*" >>"$log"
  "$@" </dev/null >>"$log" 2>&1 && return 0
  echo "wine prefix: '$*' failed; the end of $log:" >&2
  tail -n 15 "$log" >&2
  wineserver -k </dev/null >/dev/null 2>&1 || true
  return 1
}
# Its own server, which ends with the last wine process: nothing outlives this script.
step "$wine" wineboot --init
step "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f
step "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v DisableInput /t REG_DWORD /d 1 /f
step "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
# The registry reaches its files when the server ends.
step wineserver -w
mv "$partial" "$folder"
touch "$folder/ready"
echo "$folder/prefix"
