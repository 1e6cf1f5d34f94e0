#!/usr/bin/env bash
# Includes go downward only: checks every #include against the table in
# docs/architecture.md.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/check_includes.py"
