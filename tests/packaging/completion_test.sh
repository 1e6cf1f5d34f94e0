#!/bin/bash
# The bash completion in the packages, loaded by bash-completion as a user's
# shell loads it: each file lies where bash-completion looks for its command,
# offers what the table below says for each line typed, and every word it
# offers is one the packaged program takes.
#   completion_test.sh PACKAGES_DIR VERSION HAS_SERVICE
source "$(dirname "$0")/check.sh"
packages=$1 version=$2 has_service=$3
root=$work/root
for package in kelvousb-c kelvousb-c-sim; do
  deb=$packages/${package}_${version}_amd64.deb
  [[ -f $deb ]] || { echo "missing $deb: build the packages first" >&2; exit 1; }
  dpkg-deb -x "$deb" "$root"
done
looks_in=$(pkg-config --variable=completionsdir bash-completion)
[[ -n $looks_in ]] || { echo "bash-completion is not installed (scripts/install-deps.sh)" >&2; exit 1; }
commands=(kelvousb-c kelvousb-c-sim simpleio-hid simpleio-sim)
[[ $has_service == ON ]] && commands+=(kelvousbd)
for command in "${commands[@]}"; do
  [[ -f $root$looks_in/$command ]] || fail "no completion for $command in $looks_in"
done

# The words bash would offer for LINE (completed at its end), one a line,
# sorted, from bash-completion's loader pointed at the unpacked package.
offered() {
  local line=$1
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    BASH_COMPLETION_USER_DIR=/nonexistent
    compopt() { :; }  # the options of a completion bash is running; there is none here
    source "$1/$2"
    read -r -a COMP_WORDS <<<"$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$3
    COMP_POINT=${#3}
    COMPREPLY=()
    function=$(complete -p "$2" | sed "s/.*-F \([^ ]*\) .*/\1/")
    "$function" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' completion "$root$looks_in" "${line%% *}" "$line" | sed '/^$/d' | sort
}

# line typed | the words offered (sorted, blank-separated)
cases=(
  "kelvousb-c |"
  "kelvousb-c Bü|"
  "kelvousb-c Büro-KL3 |0 1 \\? aus ein off on reset status status\\?"
  "kelvousb-c Büro-KL3 st|status status\\?"
  "kelvousb-c ALL o|off on"
  "kelvousb-c-sim Lager e|ein"
  "kelvousb-c Büro-KL3 on |"
  "simpleio-hid |--help --version -h list"
  "simpleio-hid list |"
  "simpleio-sim a|add"
  "simpleio-sim add |--invalid"
  "simpleio-sim fail 0 |configure read: select write:"
  "simpleio-sim heal 1 w|write:"
  "simpleio-sim set 0 pin3=1 p|pin3= pin4="
  "simpleio-sim input 0 |0 1 2 3 4 5 6 7"
  "simpleio-sim input 0 3 |0 1"
)
if [[ $has_service == ON ]]; then
  cases+=(
    "kelvousbd --mqtt-d|--mqtt-discovery-prefix"
    "kelvousbd --no|--no-token --no-http"
    "kelvousbd --machine-name |"
    "kelvousbd --mqtt-b|--mqtt-base --mqtt-bridge-state"
    "kelvousbd --port |"
    "kelvousbd --mqtt |mqtt:// mqtts://"
  )
fi
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=$(tr ' ' '\n' <<<"${case#*|}" | sed '/^$/d' | sort)
  check_equal "completion of \"$line\"" "$expected" "$(offered "$line")"
done

# A file where the service's option takes one.
if [[ $has_service == ON ]]; then
  mkdir -p "$work/files" && touch "$work/files/kelvousbd.conf"
  (cd "$work/files" && check_equal "completion of --config" "kelvousbd.conf" \
    "$(offered "kelvousbd --config kel")") || failures=$((failures + 1))
fi

# Every word offered is one the programs take (the simulated boxes stand in).
export SIMPLEIO_SIM_BUS=$work/bus
sim_tool=$root/usr/bin/simpleio-sim
check_exit 0 "$sim_tool" reset
check_exit 0 "$sim_tool" add Büro-KL3
for word in $(offered "kelvousb-c Büro-KL3 "); do
  word=$(eval "printf '%s' $word")  # as the shell passes it on
  code=$("$root/usr/bin/kelvousb-c-sim" Büro-KL3 "$word" </dev/null >/dev/null 2>&1; echo $?)
  [[ $code == 1[012] ]] || fail "kelvousb-c-sim Büro-KL3 $word: exit $code, not a command word's"
done
for verb in $(offered "simpleio-sim "); do
  "$sim_tool" "$verb" </dev/null >/dev/null 2>"$work/sim.err"
  grep -q "unbekannter Befehl\|unbekannte Option" "$work/sim.err" && fail "simpleio-sim does not take $verb"
done
for word in $(offered "simpleio-hid "); do
  timeout 10 "$root/usr/bin/simpleio-hid" "$word" </dev/null >/dev/null 2>"$work/hid.err"
  grep -q "unknown" "$work/hid.err" && fail "simpleio-hid does not take $word"
done
if [[ $has_service == ON ]]; then
  service=$(find "$root" -name kelvousbd -type f -perm -u+x | head -n 1)
  [[ -n $service ]] || fail "the package has no kelvousbd program"
  for option in $(offered "kelvousbd -"); do
    # --help first: it wins over everything after it, so nothing is served.
    timeout 10 "$service" --help "$option" </dev/null >/dev/null 2>&1 ||
      timeout 10 "$service" --help "$option" 1 </dev/null >/dev/null 2>&1 ||
      fail "kelvousbd does not take $option"
  done
fi

finish
