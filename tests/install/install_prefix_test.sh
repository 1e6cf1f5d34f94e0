#!/usr/bin/env bash
# Installs the build's program and simulator components into a prefix of
# its own, under a DESTDIR of its own (so that nothing reaches the real
# system whatever happens), and checks where the files went: below the
# prefix, the settings files in the prefix's etc; for /usr (the Debian
# package's prefix) in /etc, for /opt/NAME in /etc/opt/NAME.
# Usage: install_prefix_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Installs both components with PREFIX into DESTDIR $work/ROOT.
install_into() {
  local root=$1 prefix=$2
  for component in program simulator; do
    if ! DESTDIR="$work/$root" cmake --install "$build" --prefix "$prefix" --component "$component" \
        > "$work/$root.$component.log" 2>&1; then
      cat "$work/$root.$component.log" >&2
      fail "cmake --install --prefix $prefix --component $component failed"
    fi
  done
}

# Every file and link below ROOT that is not below ALLOWED (both relative to ROOT).
outside() {
  local root=$1; shift
  (cd "$work/$root" && find . \( -type f -o -type l \) | sed 's|^\./|/|' | sort) |
    while read -r path; do
      local inside=no
      for allowed in "$@"; do [[ $path == "$allowed"/* ]] && inside=yes; done
      if [[ $inside == no ]]; then echo "$path"; fi
    done
}

# A prefix of the user's: everything below it.
prefix=/home/user/kelvo
install_into own "$prefix"
stray=$(outside own "$prefix")
[[ -z $stray ]] || fail "files outside the prefix $prefix: $stray"
for file in kelvousbd.conf kelvousbd-sim.conf; do
  [[ -f $work/own$prefix/etc/$file ]] || fail "no $prefix/etc/$file"
done
[[ -x $work/own$prefix/lib/kelvousb-c/kelvousbd ]] || fail "no $prefix/lib/kelvousb-c/kelvousbd"

# The Debian package's prefix: the settings in /etc, nothing in /usr/etc.
install_into debian /usr
stray=$(outside debian /usr /etc)
[[ -z $stray ]] || fail "files outside /usr and /etc: $stray"
for file in kelvousbd.conf kelvousbd-sim.conf; do
  [[ -f $work/debian/etc/$file ]] || fail "no /etc/$file for the prefix /usr"
done
[[ ! -e $work/debian/usr/etc ]] || fail "/usr/etc made for the prefix /usr"

# A prefix under /opt: the settings in /etc/opt/NAME, as the FHS has them.
install_into opt /opt/kelvo
stray=$(outside opt /opt/kelvo /etc/opt/kelvo)
[[ -z $stray ]] || fail "files outside /opt/kelvo and /etc/opt/kelvo: $stray"
[[ -f $work/opt/etc/opt/kelvo/kelvousbd.conf ]] || fail "no /etc/opt/kelvo/kelvousbd.conf"

if ((failures > 0)); then exit 1; fi
echo "every file below its prefix; the settings in the prefix's configuration folder"
