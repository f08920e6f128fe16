#!/usr/bin/env bash
# The README's copy of --help is the program's own, line for line.
#
#   tests/readme_help_test.bash KELPOCFG README
set -uo pipefail
shown=$(awk '/^Usage: kelpocfg/ { copy = 1 } copy && /^```/ { exit } copy' "$2")
if ! diff <(printf '%s\n' "$shown") <("$1" --help); then
  echo "FAIL: the README's --help differs from the program's (above: < README, > program)"
  exit 1
fi
