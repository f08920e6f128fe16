#!/usr/bin/env bash
# The shell completions: bash's, run as bash-completion runs it, for a table of command
# lines; zsh's read by zsh. Exit status 77 (skipped) where bash-completion is missing.
#
#   tests/completion_test.bash COMPLETIONS_DIR
set -uo pipefail
completions=$(cd "$1" && pwd)
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "skipped: no $bash_completion (the bash-completion package)"
  exit 77
fi
# shellcheck disable=SC1090
source "$bash_completion"
# shellcheck disable=SC1091
source "$completions/kelpocfg.bash"
# Outside a real completion there are no options to set.
compopt() { :; }

failures=0
# The words offered for the command line, the cursor at its end.
offered() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  # As readline splits the line: '=' is a word of its own.
  local line=${COMP_LINE//=/ = }
  read -r -a COMP_WORDS <<<"$line"
  [[ $COMP_LINE == *' ' || $COMP_LINE == *= ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kelpocfg kelpocfg "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}
expect() {
  local got
  got=$(offered "$1")
  if [ "$got" != "$2" ]; then
    echo "FAILED: '$1' offered '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/node1" "$scratch/node2"
touch "$scratch/notes"
cd "$scratch" || exit 1

expect "kelpocfg --ge" "--get="
expect "kelpocfg --lockout-" "--lockout-add= --lockout-remove="
expect "kelpocfg --get=tu" "turns"
expect "kelpocfg --get=" "after-game-program bbs-name fast-logon-bypass highest-number lockout-list minutes reserved sysop-name turns"
expect "kelpocfg --set lock" "lockout-list= lockout="
expect "kelpocfg --set h" "highest-number="
expect "kelpocfg --set re" ""  # shown, never set
expect "kelpocfg --set turns=" ""
expect "kelpocfg -C no" "node1 node2"
expect "kelpocfg --directory=no" "node1 node2"
expect "kelpocfg --lockout-add=" ""
expect "kelpocfg --set-from=no" "node1 node2 notes"

if command -v zsh >/dev/null; then
  zsh -n "$completions/_kelpocfg" || failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "completions: all offered as expected"
exit $((failures > 0))
