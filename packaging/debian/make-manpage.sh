#!/bin/sh
# make-manpage.sh PROGRAM OUTPUT.gz "WHAT IT IS" INCLUDE
# The manual page of PROGRAM, made at build time from its own --help and
# --version by help2man: the options, then (for a program with commands) a
# COMMANDS section with each command's --help, then the sections of the
# help2man include file INCLUDE (exit status, see also). Gzipped with -n, so
# that the same program gives the same bytes.
set -eu
program=$1 output=$2 name=$3 include=$4
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The names under "Subcommands:" in the top-level help.
commands=$("$program" --help | awk '/^Subcommands:$/ {s = 1; next} s && /^  [^ ]/ {print $1} s && /^$/ {s = 0}')
{
  if [ -n "$commands" ]; then
    echo "[COMMANDS]"
    for command in $commands; do
      "$program" "$command" --help | awk -v command="$command" -f "$here/command-help.awk"
    done
  fi
  cat "$include"
} >"$work/include"
help2man --no-info --name="$name" --include="$work/include" --output="$work/page" "$program"
gzip -9n -c "$work/page" >"$output.tmp"
mv "$output.tmp" "$output"
