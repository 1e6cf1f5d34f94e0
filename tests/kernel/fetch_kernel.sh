#!/usr/bin/env bash
# Fetches Debian's current kernel package (the one linux-image-amd64 depends
# on) from the package registry into CACHE once per machine, and unpacks its
# kernel and modules into CACHE/unpacked.
set -euo pipefail
cache=$1
mkdir -p "$cache"
if compgen -G "$cache/unpacked/boot/vmlinuz-*" >/dev/null; then exit 0; fi
package=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
if [[ -z $package ]]; then
  echo "apt-cache names no kernel package for linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
cd "$cache"
compgen -G "${package}_*.deb" >/dev/null || apt-get download "$package"
rm -rf unpacked.partial
dpkg-deb -x "$(ls "${package}"_*.deb | head -n 1)" unpacked.partial
mv unpacked.partial unpacked
