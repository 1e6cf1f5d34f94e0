# The figures the speed scripts under bench/ report: sourced, not run.

# Milliseconds (with fractions) from nanoseconds.
milliseconds() { awk -v ns="$1" 'BEGIN { printf "%.3f\n", ns / 1000000 }'; }

# The median of the numbers on stdin, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The median of the arguments.
median_of() { printf '%s\n' "$@" | median; }

# a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One line of a report: LABEL, padded to WIDTH, the median of the remaining
# arguments in ms and its ratio to BASELINE (omitted when BASELINE is "").
#   report_line WIDTH LABEL BASELINE VALUE...
report_line() {
  local width=$1 label=$2 baseline=$3
  shift 3
  local value
  value=$(median_of "$@")
  if [[ -n $baseline ]]; then
    printf '%-*s %s ms, ratio %s\n' "$width" "$label" "$value" "$(ratio "$value" "$baseline")"
  else
    printf '%-*s %s ms\n' "$width" "$label" "$value"
  fi
}
