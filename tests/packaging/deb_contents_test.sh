#!/bin/bash
# What the two Debian packages hold and declare (their maintainer, their
# licence in the machine-readable copyright file), and that lintian finds
# neither error nor warning in them.
#   deb_contents_test.sh PACKAGES_DIR VERSION HAS_WINDOW SOURCE_DIR HAS_SERVICE
source "$(dirname "$0")/check.sh"
packages=$1 version=$2 has_window=$3 source=$4 has_service=${5:-OFF}
main=$packages/kelvousb-c_${version}_amd64.deb
sim=$packages/kelvousb-c-sim_${version}_amd64.deb
for deb in "$main" "$sim"; do
  [[ -f $deb ]] || { echo "missing $deb: build the packages first (cpack in the build)" >&2; exit 1; }
done

# Every file and link of a package, "path" or "path -> target".
entries() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | sed 's|^\./|/|' | sort
}

main_entries=(
  "/etc/kelvousbd.conf"
  "/usr/bin/kelvousb-c -> ../lib/kelvousb-c/kelvousb-c"
  "/usr/bin/simpleio-hid -> ../lib/kelvousb-c/simpleio-hid"
  "/usr/lib/kelvousb-c/kelvousb-c"
  "/usr/lib/kelvousb-c/libSimpleIO-UM.so"
  "/usr/lib/kelvousb-c/kelvousbd"
  "/usr/lib/kelvousb-c/simpleio-hid"
  "/usr/lib/systemd/system/kelvousbd.service"
  "/usr/lib/sysusers.d/kelvousbd.conf"
  "/usr/lib/udev/rules.d/69-kelvousb.rules"
  "/usr/sbin/kelvousbd -> ../lib/kelvousb-c/kelvousbd"
  "/usr/share/bash-completion/completions/kelvousb-c"
  "/usr/share/bash-completion/completions/simpleio-hid"
  "/usr/share/doc/kelvousb-c/changelog.gz"
  "/usr/share/doc/kelvousb-c/copyright"
  "/usr/share/man/man1/kelvousb-c.1.gz"
  "/usr/share/man/man1/simpleio-hid.1.gz"
  "/usr/share/man/man8/kelvousbd.8.gz"
)
window_entries=(
  "/usr/share/applications/de.kelvo.KelvoUSB_C.desktop"
  "/usr/share/icons/hicolor/16x16/apps/kelvousb-c.png"
  "/usr/share/icons/hicolor/256x256/apps/kelvousb-c.png"
  "/usr/share/icons/hicolor/32x32/apps/kelvousb-c.png"
  "/usr/share/icons/hicolor/48x48/apps/kelvousb-c.png"
  "/usr/share/metainfo/de.kelvo.KelvoUSB_C.metainfo.xml"
)
sim_entries=(
  "/etc/kelvousbd-sim.conf"
  "/usr/bin/kelvousb-c-sim -> ../lib/kelvousb-c-sim/kelvousb-c"
  "/usr/bin/simpleio-sim -> ../lib/kelvousb-c-sim/simpleio-sim"
  "/usr/lib/kelvousb-c-sim/kelvousb-c"
  "/usr/lib/kelvousb-c-sim/kelvousbd"
  "/usr/lib/kelvousb-c-sim/libSimpleIO-UM.so"
  "/usr/lib/kelvousb-c-sim/simpleio-sim"
  "/usr/lib/systemd/system/kelvousbd-sim.service"
  "/usr/lib/sysusers.d/kelvousbd-sim.conf"
  "/usr/share/bash-completion/completions/kelvousb-c-sim"
  "/usr/share/bash-completion/completions/simpleio-sim"
  "/usr/share/doc/kelvousb-c-sim/changelog.gz"
  "/usr/share/doc/kelvousb-c-sim/copyright"
  "/usr/share/man/man1/kelvousb-c-sim.1.gz"
  "/usr/share/man/man1/simpleio-sim.1.gz"
)
expected_main=("${main_entries[@]}")
if [[ $has_window == ON ]]; then
  expected_main+=("${window_entries[@]}")
fi
if [[ $has_service == ON ]]; then
  expected_main+=("/usr/share/bash-completion/completions/kelvousbd")
fi
# The window module has a name of its own; it lies beside the program.
actual_main=$(entries "$main" | grep -v '^/usr/lib/kelvousb-c/.*\.so$' || true)
actual_main+=$'\n'$(entries "$main" | grep -x '/usr/lib/kelvousb-c/libSimpleIO-UM.so')
check_equal "files of kelvousb-c" "$(printf '%s\n' "${expected_main[@]}" | sort)" \
  "$(sort <<<"$actual_main")"
modules=$(entries "$main" | grep '^/usr/lib/kelvousb-c/.*\.so$' | grep -vc libSimpleIO-UM.so)
check_equal "window modules beside the program (window: $has_window)" \
  "$([[ $has_window == ON ]] && echo 1 || echo 0)" "$modules"
actual_sim=$(entries "$sim" | grep -v '^/usr/lib/kelvousb-c-sim/.*\.so$' || true)
actual_sim+=$'\n'$(entries "$sim" | grep -x '/usr/lib/kelvousb-c-sim/libSimpleIO-UM.so')
check_equal "files of kelvousb-c-sim" "$(printf '%s\n' "${sim_entries[@]}" | sort)" \
  "$(sort <<<"$actual_sim")"

# The simulator package never replaces a file of the real one.
shared=$(comm -12 <(entries "$main") <(entries "$sim"))
check_equal "files in both packages" "" "$shared"

# Control fields; dependencies as dpkg-shlibdeps computed them.
field() { dpkg-deb -f "$1" "$2"; }
check_equal "package name" "kelvousb-c" "$(field "$main" Package)"
check_equal "simulator package name" "kelvousb-c-sim" "$(field "$sim" Package)"
for deb in "$main" "$sim"; do
  check_equal "version of $deb" "$version" "$(field "$deb" Version)"
  check_equal "architecture of $deb" "amd64" "$(field "$deb" Architecture)"
  [[ $(field "$deb" Depends) == *"libc6 (>= "*"libstdc++6 (>= "* ]] ||
    fail "$deb: Depends lacks the computed libc6 and libstdc++6: $(field "$deb" Depends)"
done
[[ $(field "$main" Depends) == *"libhidapi-hidraw0 (>= "* ]] ||
  fail "kelvousb-c: Depends lacks libhidapi-hidraw0: $(field "$main" Depends)"
[[ $(field "$sim" Depends) != *hidapi* ]] || fail "kelvousb-c-sim needs no hidapi"

# The rule is the tree's rule; the maintainer scripts are the tree's scripts.
dpkg-deb -x "$main" "$work/root"
dpkg-deb -e "$main" "$work/control"
check_equal "udev rule" "$(cat "$source/udev/69-kelvousb.rules")" \
  "$(cat "$work/root/usr/lib/udev/rules.d/69-kelvousb.rules")"
for script in postinst prerm postrm conffiles; do
  check_equal "$script" "$(cat "$source/packaging/linux/$script")" "$(cat "$work/control/$script")"
done
dpkg-deb -x "$sim" "$work/sim-root"
dpkg-deb -e "$sim" "$work/sim-control"
for script in postinst prerm postrm conffiles; do
  check_equal "the simulator's $script" "$(cat "$source/packaging/linux/sim/$script")" \
    "$(cat "$work/sim-control/$script")"
done
# The service's settings files are the tree's.
check_equal "/etc/kelvousbd.conf" "$(cat "$source/packaging/linux/service/kelvousbd.conf")" \
  "$(cat "$work/root/etc/kelvousbd.conf")"

# Who answers for the packages, in the control file and the changelog.
maintainer="KelvoUSB-C developers <kelvousb-c@example.org>"
for package in kelvousb-c kelvousb-c-sim; do
  deb=$packages/${package}_${version}_amd64.deb
  root=$work/root
  [[ $package == kelvousb-c-sim ]] && root=$work/sim-root
  check_equal "maintainer of $package" "$maintainer" "$(field "$deb" Maintainer)"
  zcat "$root/usr/share/doc/$package/changelog.gz" >"$work/changelog"
  check_contains "changelog of $package" "$work/changelog" "$package ($version) unstable; urgency=medium"
  check_equal "signature of $package's changelog" " -- $maintainer" \
    "$(grep '^ -- ' "$work/changelog" | sed 's/  [A-Z][a-z][a-z], .*//')"

  # The copyright file in the machine-readable format: every file under the
  # MIT licence, whose text is the tree's LICENSE below its copyright line.
  copyright=$root/usr/share/doc/$package/copyright
  check_equal "format line of $package's copyright" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$(head -n 1 "$copyright")"
  check_equal "files paragraph of $package's copyright" \
    "Files: *
Copyright: 2026 The KelvoUSB-C developers
License: MIT" "$(sed -n '/^Files:/,/^$/p' "$copyright" | sed '/^$/d')"
  check_equal "licence text in $package's copyright" \
    "$(sed '1,/^Copyright (c) 2026 The KelvoUSB-C developers$/d' "$source/LICENSE" | sed '/./,$!d')" \
    "$(awk '/^License: MIT$/ { paragraphs++; next } paragraphs == 2' "$copyright" | sed 's/^ //; s/^\.$//')"
done

# lintian: no error and no warning (its notes may stay).
lintian_output=$(lintian --allow-root "$main" "$sim" 2>&1)
echo "$lintian_output"
if grep -q '^[EW]: ' <<<"$lintian_output"; then fail "lintian reports errors or warnings"; fi
if [[ $lintian_output == *"lintian: "*"error"* ]]; then fail "lintian did not run"; fi

finish
