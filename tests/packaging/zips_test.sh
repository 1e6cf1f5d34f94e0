#!/bin/bash
# The Windows zips of the win32 and win64 builds: what each holds, the
# read-mes, the programs' machine types; the unpacked 64-bit twin run under
# wine beside the simulated DLL, then beside our HID DLL, then without a DLL
# (exit codes); and the version resource of the unpacked 32-bit program.
#   zips_test.sh WIN32_BUILD WIN64_BUILD VERSION PRODUCT_VERSION SOURCE_DIR
source "$(dirname "$0")/check.sh"
win32_build=$1 win64_build=$2 version=$3 product_version=$4 source=$5

# The files of a zip, without its folder entries.
zip_files() { unzip -Z1 "$1" | grep -v '/$' | sort; }

licence=(LICENSE.txt)

for flavour in win32 win64; do
  build_var=${flavour}_build
  packages=${!build_var}/packages
  base=KelvoUSB-C-$version-$flavour
  # zip | its files
  zips=(
    "$base|KelvoUSB-C.exe LIESMICH-README.txt"
    "$base-SimpleIO-UM-HID|SimpleIO-UM.dll LIESMICH-README-SimpleIO-UM-HID.txt"
    "$base-Simulator|SimpleIO-UM.dll simpleio-sim.exe LIESMICH-README-Simulator.txt"
  )
  for entry in "${zips[@]}"; do
    name=${entry%%|*}
    zip=$packages/$name.zip
    if [[ ! -f $zip ]]; then
      fail "missing $zip: build the package target of the $flavour preset"
      continue
    fi
    expected=$(for file in ${entry#*|} "${licence[@]}"; do echo "$name/$file"; done | sort)
    check_equal "files of $name.zip" "$expected" "$(zip_files "$zip")"
    unzip -q -o "$zip" -d "$work/$flavour"
    # The tree's licence, with Notepad's line ends.
    unpacked_licence=$work/$flavour/$name/LICENSE.txt
    check_equal "licence in $name.zip" "$(cat "$source/LICENSE")" "$(tr -d '\r' <"$unpacked_licence")"
    check_equal "CR LF line ends in $name.zip's licence" "$(wc -l <"$unpacked_licence")" \
      "$(grep -c $'\r$' "$unpacked_licence")"
  done
done
unpacked32=$work/win32/KelvoUSB-C-$version-win32
unpacked64=$work/win64/KelvoUSB-C-$version-win64
hid64=$work/win64/KelvoUSB-C-$version-win64-SimpleIO-UM-HID
sim64=$work/win64/KelvoUSB-C-$version-win64-Simulator
[[ -f $unpacked32/KelvoUSB-C.exe && -f $unpacked64/KelvoUSB-C.exe ]] || finish

# The 32-bit zips hold 32-bit programs, the 64-bit zips 64-bit ones.
for file in KelvoUSB-C-$version-win32/KelvoUSB-C.exe KelvoUSB-C-$version-win32-Simulator/simpleio-sim.exe \
            KelvoUSB-C-$version-win32-SimpleIO-UM-HID/SimpleIO-UM.dll; do
  [[ $(file -b "$work/win32/$file") == "PE32 "*"Intel 80386"* ]] || fail "$file is not 32-bit: $(file -b "$work/win32/$file")"
done
[[ $(file -b "$unpacked64/KelvoUSB-C.exe") == "PE32+ "*"x86-64"* ]] || fail "the win64 program is not 64-bit"
cmp -s "$hid64/SimpleIO-UM.dll" "$sim64/SimpleIO-UM.dll" && fail "the HID and the simulated DLL are the same file"

# Read-mes: for Notepad (CR LF), German and English, the version.
for read_me in "$unpacked32/LIESMICH-README.txt" \
               "$work/win32/KelvoUSB-C-$version-win32-SimpleIO-UM-HID/LIESMICH-README-SimpleIO-UM-HID.txt" \
               "$work/win32/KelvoUSB-C-$version-win32-Simulator/LIESMICH-README-Simulator.txt"; do
  lines=$(wc -l <"$read_me")
  check_equal "CR LF line ends in $read_me" "$lines" "$(grep -c $'\r$' "$read_me")"
  for text in "Deutsch" "English" "$version" "SimpleIO-UM.dll" "KelvoUSB-C.exe" \
              "Lizenz: MIT, siehe LICENSE.txt" "Licence: MIT, see LICENSE.txt"; do
    check_contains "read-me" "$read_me" "$text"
  done
done
read_me=$unpacked32/LIESMICH-README.txt
for text in "Aufstellen" "Placement" "SimpleIO-UM.dll von" "Microchip's SimpleIO-UM.dll" \
            "1, ein, on" "0, aus, off" "reset" "status, status?, ?" "ALL" "ERRORLEVEL" \
            "einschalten        11" "switch on          11" "ausschalten        10" \
            "switch off         10" "aus, 5 s, ein      12" "off, 5 s, on       12" \
            "11 ein, 10 aus" "11 on, 10 off" "nichts             20" "nothing            20" \
            "Exitcode 30" "exit code 30"; do
  check_contains "program's read-me" "$read_me" "$text"
done
hid_read_me=$hid64/LIESMICH-README-SimpleIO-UM-HID.txt
for text in "NICHT die DLL von Microchip" "Ersatz" "NOT Microchip's DLL" "stand-in" \
            "Niemals über Microchips SimpleIO-UM.dll" "Never copy it over Microchip's SimpleIO-UM.dll"; do
  check_contains "HID DLL's read-me" "$hid_read_me" "$text"
done

# Under wine: the 64-bit twin as a user unpacks it, beside the simulator.
source "$source/testing/wine/wine_env.sh"
wine_state=$work/wine
trap 'kelvo_wine_stop "$wine_state"; rm -rf "$work"' EXIT
kelvo_wine_start "$wine_state" "$win64_build/bin" || { fail "wine did not start"; finish; }
kelvo_wine_env "$wine_state"
app=$work/app
mkdir -p "$app"
cp "$unpacked64/KelvoUSB-C.exe" "$sim64/SimpleIO-UM.dll" "$sim64/simpleio-sim.exe" "$app/"
export SIMPLEIO_SIM_BUS="Z:${work//\//\\}\\bus"
wine_run() { "$KELVO_WINE" "$app/$1" "${@:2}"; }
check_exit 0 wine_run simpleio-sim.exe reset
check_exit 0 wine_run simpleio-sim.exe add Büro-KL3
check_exit 0 wine_run simpleio-sim.exe add Lager
# exit code | alias | command word | pins of box 0 afterwards
cases=(
  "11|Büro-KL3|ein|1 0"
  "11|Büro-KL3|status|1 0"
  "10|Büro-KL3|AUS|0 0"
  "10|Büro-KL3|?|0 0"
  "20|Büro-KL3|toggle|0 0"
  "20|Unbekannt|on|0 0"
  "11|all|on|1 0"
  "10|ALL|off|0 0"
)
for case in "${cases[@]}"; do
  IFS='|' read -r code alias word pins <<<"$case"
  check_exit "$code" wine_run KelvoUSB-C.exe "$alias" "$word"
  check_equal "pins after KelvoUSB-C.exe $alias $word" "$pins" \
    "$(wine_run simpleio-sim.exe pins 0 | tr -d '\r')"
done
# Beside our HID DLL: wine has no HID boxes, so no alias is found.
cp "$hid64/SimpleIO-UM.dll" "$app/SimpleIO-UM.dll"
check_exit 20 wine_run KelvoUSB-C.exe Büro-KL3 ein
check_exit 10 wine_run KelvoUSB-C.exe ALL aus
# Without a DLL beside it: 30, and a word outside the table still 20.
rm "$app/SimpleIO-UM.dll"
check_exit 30 wine_run KelvoUSB-C.exe Büro-KL3 ein
check_exit 20 wine_run KelvoUSB-C.exe Büro-KL3 toggle

# The unpacked 32-bit program's version resource, read by the win64 build's
# version probe beside it (this machine cannot run 32-bit code).
cp "$win64_build/bin/version-probe.exe" "$unpacked32/"
"$KELVO_WINE" "$unpacked32/version-probe.exe" KelvoUSB-C.exe >"$work/version" 2>&1 </dev/null ||
  fail "version-probe.exe failed: $(cat "$work/version")"
check_equal "version resource of the 32-bit KelvoUSB-C.exe" \
  "version-text=V${version%.*.*}
file-version=$version
product-version=$product_version
file-description=Service-Software für USB-Devices" "$(tr -d '\r' <"$work/version")"

finish
