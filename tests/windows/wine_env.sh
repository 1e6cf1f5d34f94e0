# Sourced by the wine fixture and the wine benchmark: the environment every
# wine run of the project uses, for a prefix inside the state folder $1.
# Windows programs run through /usr/lib/wine/wine64 directly, since the
# wine wrapper picks the 32-bit loader, which cannot start on this kernel.
kelvo_wine_env() {
  export WINEPREFIX="$1/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
  export LC_ALL=C.UTF-8                      # arguments and texts pass as UTF-8
  unset DISPLAY                              # no window can open by accident
  KELVO_WINE=/usr/lib/wine/wine64
}

# Creates the prefix and leaves one wine server running for it, warmed up by
# one run of the do-nothing program in $2. The server stays at most 30 s
# after its last process, in case the stop step never comes.
kelvo_wine_start() {
  local state=$1 bin=$2
  rm -rf "$state"
  mkdir -p "$state/prefix"
  kelvo_wine_env "$state"
  # The server and wine's own services outlive this script: they must not
  # hold on to its output, or whoever reads it would wait for them.
  wineserver -p30 </dev/null >/dev/null 2>&1
  "$KELVO_WINE" wineboot --init </dev/null >"$state/wineboot.log" 2>&1
  "$KELVO_WINE" "$bin/do-nothing.exe" </dev/null >/dev/null 2>&1
}

kelvo_wine_stop() {
  local state=$1
  kelvo_wine_env "$state"
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$state"
}
