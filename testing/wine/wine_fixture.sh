#!/bin/bash
# The wine tests' fixture: one throw-away prefix, its own screen and one
# warm wine server for a whole test run, shared by the programs' tests and
# the window's real-input smoke (which takes the screen's lock, so that no
# other test's window is shown while its keys and clicks go out). Three
# additions for the window: wine's own fonts where wine looks for them, the
# euro sign on the keyboard, and a desktop as large as the screen, so that
# the 770-pixel main window and its dialogs fit.
#   wine_fixture.sh start STATE_DIR WIN64_BIN_DIR
#   wine_fixture.sh stop STATE_DIR
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

# Started from /usr/lib/wine/wine64, wine misses the fonts of its data folder
# (Tahoma, the window's font, among them) and takes a look-alike; the
# prefix's Windows font folder is searched in any case.
wine_font_folders=(/usr/share/wine/fonts /usr/lib/wine/fonts /opt/wine/share/wine/fonts)

# The window's additions to a new prefix, before its server restarts; any
# failing step fails the try, and the start tries again from nothing.
kelvo_window_steps() {
  local state=$1 folder
  # The euro sign on AltGr+E, as on a German keyboard, so that real keys
  # can type it: a character outside the keymap that xdotool maps in for
  # a moment never reaches wine. Set before the server restarts, so that
  # every wine process reads the keymap with it.
  kelvo_wine_step "$state" setxkbmap -display "$DISPLAY" -layout us \
    -option lv3:ralt_switch -option eurosign:e || return
  for folder in "${wine_font_folders[@]}"; do
    if [[ -d $folder ]]; then cp "$folder"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"; break; fi
  done
}

case "${1:-}" in
  start)
    state=$2 bin=$3
    for program in KelvoUSB-C.exe SimpleIO-UM.dll simpleio-sim.exe do-nothing.exe \
                   launch-exact.exe version-probe.exe read-message-box.exe close-window.exe \
                   device-change-listener.exe incomplete/SimpleIO-UM.dll kelvo-ui-driver.exe; do
      if [[ ! -f "$bin/$program" ]]; then
        echo "wine fixture: $bin/$program is missing; build the win64 preset first" >&2
        exit 1
      fi
    done
    for tool in /usr/lib/wine/wine64 wineserver Xvfb xdotool setxkbmap; do
      if ! command -v "$tool" >/dev/null; then
        echo "wine fixture: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
      fi
    done
    kelvo_wine_start "$state" "$bin" 1280x1024 kelvo_window_steps
    ;;
  stop)
    kelvo_wine_stop "$2"
    ;;
  *)
    echo "usage: $0 start STATE_DIR WIN64_BIN_DIR | stop STATE_DIR" >&2
    exit 2
    ;;
esac
