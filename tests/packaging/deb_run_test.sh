#!/bin/bash
# The Debian packages unpacked into a throw-away root and their programs run
# through the links in usr/bin, as a user runs them: the program loads the
# library beside its real file (found through /proc/self/exe), and only there.
#   deb_run_test.sh PACKAGES_DIR VERSION HAS_WINDOW
source "$(dirname "$0")/check.sh"
packages=$1 version=$2 has_window=$3
root=$work/root
for package in kelvousb-c kelvousb-c-sim; do
  deb=$packages/${package}_${version}_amd64.deb
  [[ -f $deb ]] || { echo "missing $deb: build the packages first" >&2; exit 1; }
  dpkg-deb -x "$deb" "$root"
done
program=$root/usr/bin/kelvousb-c
real_library=$root/usr/lib/kelvousb-c/libSimpleIO-UM.so
sim_library=$root/usr/lib/kelvousb-c-sim/libSimpleIO-UM.so
export SIMPLEIO_SIM_BUS=$work/bus
mkdir -p "$work/cwd"
cd "$work/cwd" || exit 1

# The simulated boxes, one of them with the alias the real program is asked for.
check_exit 0 "$root/usr/bin/simpleio-sim" reset
check_exit 0 "$root/usr/bin/simpleio-sim" add Büro-KL3

# The real program beside the library for real boxes: there is no box here,
# so an alias is not found (20), whatever the simulated bus holds.
check_exit 20 "$program" Büro-KL3 ein
check_exit 20 "$program" ALL toggle
check_exit 10 "$program" ALL aus    # no box at all: nothing to switch, done

# Without the library beside the real file: 30, even with a library beside
# the link, in the current folder or on LD_LIBRARY_PATH.
mv "$real_library" "$work/library-aside"
cp "$sim_library" "$root/usr/bin/libSimpleIO-UM.so"
cp "$sim_library" "$work/cwd/libSimpleIO-UM.so"
check_exit 30 "$program" Büro-KL3 ein
check_exit 30 env LD_LIBRARY_PATH="$root/usr/lib/kelvousb-c-sim" "$program" Büro-KL3 ein
check_equal "pins after the real program ran without its library" "0 0" \
  "$("$root/usr/bin/simpleio-sim" pins 0)"
# A word outside the table is 20 before any library is looked for.
check_exit 20 "$program" Büro-KL3 toggle
rm "$root/usr/bin/libSimpleIO-UM.so" "$work/cwd/libSimpleIO-UM.so"
mv "$work/library-aside" "$real_library"
check_exit 20 "$program" Büro-KL3 ein

# A link of its own, elsewhere, to the simulator's copy: it loads the
# simulated library beside that copy.
ln -s "$root/usr/lib/kelvousb-c-sim/kelvousb-c" "$work/my-kelvousb-c"
check_exit 11 "$work/my-kelvousb-c" Büro-KL3 ein
check_equal "pins after switching on" "1 0" "$("$root/usr/bin/simpleio-sim" pins 0)"

# The simulator's program through its link in usr/bin: the words and codes.
cases=(
  "10 Büro-KL3 aus"
  "10 Büro-KL3 status"
  "11 Büro-KL3 ON"
  "11 Büro-KL3 ?"
  "20 Unbekannt ein"
  "20 Büro-KL3 toggle"
  "10 all off"
)
for case in "${cases[@]}"; do
  read -r code alias word <<<"$case"
  check_exit "$code" "$root/usr/bin/kelvousb-c-sim" "$alias" "$word"
done

# The diagnostic tool through its link: no box, so it says why and ends with 1.
check_exit 1 "$root/usr/bin/simpleio-hid" list
[[ -s $work/last.err ]] || fail "simpleio-hid list says nothing about the missing box"
check_exit 2 "$root/usr/bin/simpleio-hid"

# Window mode through the link opens the module beside the real file (the
# window then runs until it is ended here), and no module elsewhere.
if [[ $has_window == ON ]]; then
  module=$root/usr/lib/kelvousb-c/kelvousb-c-window.so
  export QT_QPA_PLATFORM=offscreen
  check_exit 124 timeout 3 "$program"
  grep -q "window module" "$work/last.err" && fail "window mode: $(cat "$work/last.err")"
  check_exit 124 timeout 3 "$root/usr/bin/kelvousb-c-sim"
  mv "$module" "$work/module-aside"
  cp "$work/module-aside" "$root/usr/bin/kelvousb-c-window.so"
  cp "$work/module-aside" "$work/cwd/kelvousb-c-window.so"
  check_exit 1 timeout 3 "$program"
  check_contains "window mode without its module" "$work/last.err" "$module"
  rm "$root/usr/bin/kelvousb-c-window.so" "$work/cwd/kelvousb-c-window.so"
  mv "$work/module-aside" "$module"
  unset QT_QPA_PLATFORM
fi

# The man pages render without a warning and cover what they must.
man_page() { MANWIDTH=200 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$1.1.gz" 2>"$work/man.err"; }
man_page kelvousb-c >"$work/kelvousb-c.txt"
check_equal "warnings of kelvousb-c(1)" "" "$(cat "$work/man.err")"
for text in "EXIT STATUS" "WINDOW MODE" "FILES" " ALL " "10" "11" "12" "20" "30" \
            "1, ein, on" "0, aus, off" "reset" "status, status?, ?" \
            "hid_mcp2200" "blacklist hid_mcp2200" "/etc/modprobe.d/kelvousb.conf" \
            "69-kelvousb.rules" "adduser NAME kelvousb" "/proc/self/exe" "/usr/lib/kelvousb-c/libSimpleIO-UM.so"; do
  check_contains "kelvousb-c(1)" "$work/kelvousb-c.txt" "$text"
done
for page in simpleio-hid simpleio-sim kelvousb-c-sim; do
  man_page "$page" >"$work/$page.txt"
  check_equal "warnings of $page(1)" "" "$(cat "$work/man.err")"
  check_contains "$page(1)" "$work/$page.txt" "SEE ALSO"
done
check_contains "simpleio-hid(1)" "$work/simpleio-hid.txt" "hid_mcp2200"
check_contains "simpleio-sim(1)" "$work/simpleio-sim.txt" "SIMPLEIO_SIM_BUS"

finish
