# Sourced by the package tests: checks that report every failure with its
# context and let the test go on, and a throw-away folder per test.
#   check_exit CODE COMMAND...   runs COMMAND, expects exit code CODE
#   check_equal WHAT EXPECTED ACTUAL
#   check_contains WHAT FILE TEXT   (fixed text, one line of FILE)
#   finish                       exit 1 when any check failed
set -uo pipefail
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

check_exit() {
  local expected=$1
  shift
  "$@" >"$work/last.out" 2>"$work/last.err" </dev/null
  local actual=$?
  if [[ $actual -ne $expected ]]; then
    fail "exit code $actual, expected $expected: $*"
    sed 's/^/  stdout: /' "$work/last.out" >&2
    sed 's/^/  stderr: /' "$work/last.err" >&2
  fi
}

check_equal() {
  if [[ "$2" != "$3" ]]; then
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/  /' >&2
  fi
}

check_contains() {
  grep -qF -- "$3" "$2" || fail "$1: \"$3\" not in $2"
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
