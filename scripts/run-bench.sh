#!/usr/bin/env bash
# Runs every benchmark program of a build folder, one after another (one core each), then times
# trellon-cli's start against a plain OpenCV program (bench/startup.py).
set -euo pipefail
build="${1:-build}"
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
echo "== start-up"
/usr/bin/python3 "$(dirname "$0")/../bench/startup.py" "$build"
