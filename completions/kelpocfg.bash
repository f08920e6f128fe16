# bash completion for kelpocfg: its options, the directory of -C, and the setting names
# that --get and --set take.

_kelpocfg() {
  local cur prev words cword split
  _init_completion -s || return

  local settings="sysop-name bbs-name turns minutes reserved fast-logon-bypass
    after-game-program highest-number"
  local settable=${settings/reserved /}

  case $prev in
    -C | --directory)
      _filedir -d
      return
      ;;
    --get)
      COMPREPLY=($(compgen -W "$settings" -- "$cur"))
      return
      ;;
    --set)
      # NAME=VALUE: the names, then nothing for the value.
      [[ $cur == *=* ]] && return
      COMPREPLY=($(compgen -S = -W "$settable" -- "$cur"))
      compopt -o nospace
      return
      ;;
    --lockout-add | --lockout-remove)
      return
      ;;
  esac
  $split && return

  COMPREPLY=($(compgen -W "-C --directory= -h --help -V --version --show --get= --set
    --dry-run --lockout-add= --lockout-remove= --check" -- "$cur"))
  [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
}
complete -F _kelpocfg kelpocfg
