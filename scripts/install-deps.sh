#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing
# KelvoUSB-C needs. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config   # the Linux build
  libgtest-dev libgmock-dev libbenchmark-dev     # tests and benchmarks
  libhidapi-dev                                  # our SimpleIO-UM for real boxes on Linux
  clang libclang-rt-14-dev                       # the fuzz targets (libFuzzer, sanitizers)
  g++-mingw-w64-i686 g++-mingw-w64-x86-64        # the Windows builds
  googletest                                     # GoogleTest's sources, built for the Windows test program
  wine wine64 fonts-wine                         # running the Windows build here
  xvfb xdotool imagemagick x11-utils x11-xkb-utils  # a real screen, real input (a keymap with €), screenshots
  python3                                        # the include check
  qt6-base-dev libxcb1-dev libfontconfig-dev     # the window on Linux (Qt 6 Widgets, the display check, fonts ahead of Qt)
  libudev-dev                                    # hot-plug of real boxes on Linux
  at-spi2-core python3-pyatspi dbus-x11          # the Linux window read from outside (accessibility bus)
  dpkg-dev file lintian man-db                   # the Debian packages: shlibdeps, checks, man pages
  desktop-file-utils appstream unzip             # validating the desktop files, unpacking the zips
  bash-completion                                # the packages' completion files, loaded as a user's shell loads them
  libcpp-httplib-dev libssl-dev nlohmann-json3-dev  # the service's HTTP face (HTTP/TLS server, JSON)
  libsystemd-dev                                 # the service tells systemd when it is ready (sd_notify)
  systemd                                        # systemd-analyze verify of the service's units (package tests)
  libmosquitto-dev mosquitto mosquitto-clients   # the service on MQTT, and a real broker for its tests
  python3-paho-mqtt                              # the fleet test's and benchmark's client acting as Home Assistant
  openssl                                        # the MQTT tests' CA and broker certificate
  chromium chromium-driver python3-selenium      # the service's web page, tested in a real browser
  curl                                           # the service's tests and the README's examples
  qemu-system-x86 busybox-static cpio            # the real kernel's HID stack, booted under QEMU for tests
  udev                                           # udevd and udevadm, run inside that guest from the host's root
  xz-utils binutils                              # the guest kernel's modules unpacked, their dependencies read
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
