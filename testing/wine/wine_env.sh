# Sourced by the wine fixture and the wine benchmark: a throw-away wine
# prefix in a state folder, with its own screen (Xvfb) and one warm server.
# Windows programs run through /usr/lib/wine/wine64 directly, since the
# wine wrapper picks the 32-bit loader, which cannot start on this kernel.

# The environment of every wine run for the state folder $1. The screen has
# to be the same for all of them: the prefix's desktop lives on it.
kelvo_wine_env() {
  export WINEPREFIX="$1/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
  export LC_ALL=C.UTF-8                      # arguments and texts pass as UTF-8
  if [[ -f "$1/display" ]]; then export DISPLAY=$(<"$1/display"); fi
  KELVO_WINE=/usr/lib/wine/wine64
}

# Starts Xvfb on a free display, which Xvfb picks itself (-displayfd), so
# that runs side by side never share one; records it in the state folder
# ($1/display, $1/xvfb.pid).
kelvo_start_screen() {
  local state=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$state/xvfb.display" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    if [[ -s "$state/xvfb.display" ]]; then
      echo ":$(<"$state/xvfb.display")" >"$state/display"
      return 0
    fi
    kill -0 "$(<"$state/xvfb.pid")" 2>/dev/null || break
    sleep 0.05
  done
  echo "Xvfb did not start" >&2
  return 1
}

# The server and wine's own services outlive the calling script: they must
# not hold on to its output, or whoever reads that would wait for them. The
# server stays at most two minutes after its last process, should the stop step
# never come.
kelvo_start_server() {
  wineserver -p120 </dev/null >/dev/null 2>&1
}

# Runs one start-up step ($2...) for the state folder $1 with its output in
# the log; a step that fails is named on stderr with the end of the log, since
# that is all a test run shows of it.
kelvo_wine_step() {
  local state=$1; shift
  echo "== $*" >>"$state/wineboot.log"
  "$@" </dev/null >>"$state/wineboot.log" 2>&1 && return 0
  local status=$?
  echo "wine start: '$*' failed (exit $status); the end of $state/wineboot.log:" >&2
  tail -n 15 "$state/wineboot.log" >&2
  return "$status"
}

# A server that has just been told to end is gone only when -w returns.
kelvo_end_server() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
}

kelvo_restart_server() {
  kelvo_end_server
  kelvo_start_server
}

# Creates the prefix with a virtual desktop of $3 (width x height; without a
# window manager, wine would wait 2 s at every hide of a top-level window),
# runs the fixture's own steps $4 (a function called with the state and
# program folders) and leaves one warm server running, warmed up by one run
# of the do-nothing program in $2.
kelvo_wine_start_once() {
  local state=$1 bin=$2 desktop=$3 more_steps=$4
  rm -rf "$state"
  mkdir -p "$state/prefix"
  kelvo_start_screen "$state" || return
  kelvo_wine_env "$state"
  kelvo_wine_step "$state" kelvo_start_server || return
  kelvo_wine_step "$state" "$KELVO_WINE" wineboot --init || return
  kelvo_wine_step "$state" "$KELVO_WINE" reg add 'HKCU\Software\Wine\Explorer' \
    /v Desktop /d Default /f || return
  kelvo_wine_step "$state" "$KELVO_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' \
    /v Default /d "$desktop" /f || return
  if [[ -n $more_steps ]]; then "$more_steps" "$state" "$bin" || return; fi
  # The desktop setting is read when the desktop starts: start anew.
  kelvo_wine_step "$state" kelvo_restart_server || return
  kelvo_wine_step "$state" "$KELVO_WINE" "$bin/do-nothing.exe"
}

# The start, tried up to three times: on a loaded machine a fresh prefix's
# first boot now and then fails for reasons of wine's own, which a second
# try from nothing does not meet. $3 is the desktop's size (1024x768 by
# default), $4 a fixture's own steps before the server restarts.
kelvo_wine_start() {
  local state=$1 bin=$2 desktop=${3:-1024x768} more_steps=${4:-} attempt
  for attempt in 1 2 3; do
    kelvo_wine_start_once "$state" "$bin" "$desktop" "$more_steps" && return 0
    echo "wine start: attempt $attempt of 3 failed" >&2
    kelvo_wine_end "$state"
  done
  return 1
}

# Ends the server and the screen of the state folder $1, keeping the folder.
kelvo_wine_end() {
  local state=$1
  kelvo_wine_env "$state"
  kelvo_end_server
  if [[ -f "$state/xvfb.pid" ]]; then kill "$(<"$state/xvfb.pid")" 2>/dev/null || true; fi
}

kelvo_wine_stop() {
  local state=$1
  [[ -d "$state" ]] || return 0
  kelvo_wine_end "$state"
  rm -rf "$state"
}
