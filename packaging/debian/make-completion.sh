#!/bin/sh
# make-completion.sh PROGRAM OUTPUT
# The bash completion of PROGRAM, made at build time from its own --help (and
# each command's --help), so that it never lags behind the program: the
# command names, then each command's options; after an option that takes a
# value, and for the positionals, file names.
set -eu
program=$1 output=$2
name=$(basename "$program")
function=_krn735_$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')

# "NAMES|VALUED": the options of one --help text (short and long forms) and
# those of them that take a value (a type follows the names in the help).
options_of() {
  awk '
    /^Options:$/ { s = 1; next }
    /^$/ { s = 0 }
    s && /^  -/ {
      head = substr($0, 3)
      # A word one blank after the names is the value'"'"'s type, unless it is
      # a constraint such as "Needs:" (the description stands further off).
      split(head, words, " ")
      valued = head ~ /^[^ ]+ [^ ]/ && words[2] !~ /:$/
      head = words[1]
      n = split(head, forms, ",")
      for (i = 1; i <= n; i++) {
        names = names " " forms[i]
        if (valued) values = values " " forms[i]
      }
    }
    END { print substr(names, 2) "|" substr(values, 2) }'
}

help=$("$program" --help)
commands=$(echo "$help" | awk '/^Subcommands:$/ {s = 1; next} s && /^  [^ ]/ {print $1} s && /^$/ {s = 0}' |
  tr '\n' ' ' | sed 's/ $//')
top=$(echo "$help" | options_of)

{
  echo "# bash completion for $name; generated from its --help when it was built."
  echo "$function() {"
  echo '  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}'
  echo "  local commands=\"$commands\""
  echo "  local options=\"${top%%|*}\" valued=\"${top#*|}\""
  echo '  local command="" i'
  if [ -n "$commands" ]; then
    echo '  # The command is the first word after the program that is no option.'
    echo '  for ((i = 1; i < COMP_CWORD; i++)); do'
    echo '    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac'
    echo '  done'
    echo '  case $command in'
    for command in $commands; do
      own=$("$program" "$command" --help | options_of)
      echo "    $command) options=\"\$options ${own%%|*}\" valued=\"\$valued ${own#*|}\" ;;"
    done
    echo '  esac'
  fi
  echo '  if [[ " $valued " == *" $prev "* ]]; then'
  echo '    COMPREPLY=($(compgen -f -- "$cur"))'
  echo '  elif [[ $cur == -* ]]; then'
  echo '    COMPREPLY=($(compgen -W "$options" -- "$cur"))'
  if [ -n "$commands" ]; then
    echo '  elif [[ -z $command ]]; then'
    echo '    COMPREPLY=($(compgen -W "$commands" -- "$cur"))'
  fi
  echo '  else'
  echo '    COMPREPLY=($(compgen -f -- "$cur"))'
  echo '  fi'
  echo '}'
  echo "complete -o filenames -F $function $name"
} >"$output.tmp"
mv "$output.tmp" "$output"
