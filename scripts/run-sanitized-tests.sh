#!/bin/sh
# The core, the command-line companions, the simulator and their tests under
# AddressSanitizer and UBSan, then each fuzzer for a few seconds, starting
# from the seed corpora in fuzz/corpus (copied to a temporary folder, so the
# tree stays as it is).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --preset asan
cmake --preset fuzz
cmake --build --preset fuzz --target fuzzers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/run-fuzzers.sh -t "${FUZZ_SECONDS:-5}" "$work"
