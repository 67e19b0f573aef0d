#!/bin/sh
# Fails when a C++ source or test differs from the project's .clang-format;
# lists each file that does. `scripts/check-format.sh --fix` formats them.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' \
        'fuzz/*.h' 'fuzz/*.cpp' 'tools/*.h' 'tools/*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i $files
  exit 0
fi
status=0
for f in $files; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run scripts/check-format.sh --fix)"
    status=1
  fi
done
exit $status
