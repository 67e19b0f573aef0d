#!/bin/sh
# Runs every fuzz target for a given time, each on a working corpus that
# starts from the seeds shipped in fuzz/corpus/TARGET and keeps whatever the
# target grows, so that a longer campaign on an idle machine can go on where
# the last one stopped. Crashes are written beside the corpora.
#
#   scripts/run-fuzzers.sh [-t SECONDS] [-j JOBS] [-b] [WORK_FOLDER]
#
#   -t SECONDS     time per target (default 600)
#   -j JOBS        parallel fuzzing processes per target (default 1)
#   -b             build the fuzz preset first
#   WORK_FOLDER    where the grown corpora and crashes are kept
#                  (default build-fuzz/corpus)
#
# The exit status is 1 when a target crashed (its log and the crashing input
# are named), else 0. The seeds in fuzz/corpus are only read.
set -eu
cd "$(dirname "$0")/.."
seconds=600
jobs=1
build=no
while getopts t:j:b flag; do
  case $flag in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=yes ;;
    *) sed -n '2,19p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
work=${1:-build-fuzz/corpus}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$(pwd)

if [ "$build" = yes ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz --target fuzzers
fi

failed=0
found=0
for f in build-fuzz/bin/fuzz_*; do
  [ -x "$f" ] || continue
  found=1
  target=$(basename "$f")
  corpus="$work/$target"
  mkdir -p "$corpus" "$work/crashes"
  # New seeds join the working corpus; what it grew stays.
  if [ -d "fuzz/corpus/$target" ]; then
    for seed in "fuzz/corpus/$target"/*; do
      [ -f "$seed" ] && [ ! -e "$corpus/$(basename "$seed")" ] && cp "$seed" "$corpus/"
    done
  fi
  log="$work/$target.log"
  echo "== $target: $seconds s on $corpus"
  parallel=""
  [ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
  # From the work folder, where parallel jobs leave their own logs.
  # shellcheck disable=SC2086
  if (cd "$work" && "$root/$f" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
      $parallel -artifact_prefix="$work/crashes/$target-") >"$log" 2>&1; then
    grep -E '^(#[0-9]+|Done)' "$log" | tail -1 || true
  else
    echo "!! $target failed; see $log" >&2
    tail -40 "$log" >&2
    failed=1
  fi
done
if [ "$found" = 0 ]; then
  echo "no fuzz targets in build-fuzz/bin; build them with -b" >&2
  exit 2
fi
exit $failed
