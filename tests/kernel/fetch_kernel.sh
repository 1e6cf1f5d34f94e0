#!/usr/bin/env bash
# Fetches the guest's kernel, one pinned package of Debian's registry, into
# CACHE once per machine, unpacks its kernel and modules, and prints the
# folder they were unpacked into. The 6.12 kernel has every driver the level
# needs as a module: uhid and hid-generic, usbhid, cdc-acm, and the USB
# gadget side (dummy_hcd, libcomposite, usb_f_hid, usb_f_acm).
#
#   fetch_kernel.sh CACHE
set -euo pipefail
# The one place that names the guest's kernel.
package=linux-image-6.12.121+deb12-amd64
cache=$1
unpacked=$cache/$package
mkdir -p "$cache"
# Two levels started at once share the cache: one fetches, the other waits.
exec 9>"$cache/.lock"
flock 9
if ! compgen -G "$unpacked/boot/vmlinuz-*" >/dev/null; then
  cd "$cache"
  if ! compgen -G "${package}_*.deb" >/dev/null; then
    apt-cache show "$package" >/dev/null 2>&1 ||
      { echo "the registry does not know $package (is bookworm-security in the sources? run apt-get update)" >&2; exit 1; }
    apt-get download "$package" >&2
  fi
  rm -rf "$unpacked.partial"
  dpkg-deb -x "$(ls "${package}"_*.deb | head -n 1)" "$unpacked.partial"
  mv "$unpacked.partial" "$unpacked"
fi
echo "$unpacked"
