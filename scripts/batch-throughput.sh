#!/usr/bin/env bash
# Whole-batch throughput of trellon-cli on the demo scenes: pictures per second with one job and
# with one job per core, best of a few runs each, and how the second compares with the target
# (all cores >= 0.7 x cores x the one-job rate). Two figures per run: the batch's own (listing to
# the last file written, as trellon-cli reports it) and the process's (including its start).
#   scripts/batch-throughput.sh [BUILD] [RUNS] [SCENES]
# SCENES (default 24, the demo scenes) other than 24 renders a separate set into
# BUILD/throughput-scenes-N.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-3}"
count="${3:-24}"
cli="$build/cli/trellon-cli"
cores="$(nproc)"
scenes="$build/test-scenes/demo"
[ "$count" = 24 ] || scenes="$build/throughput-scenes-$count"

if [ "$count" = 24 ]; then
  "$build/testing/render_test_scenes" demo >/dev/null
elif [ ! -d "$scenes" ]; then
  "$build/tools/trellon-scenes" --count "$count" --width 640 --height 480 --seed 1 --prefix scene \
    "$scenes.partial" >/dev/null
  mv "$scenes.partial" "$scenes"
fi
pictures="$(find "$scenes" -maxdepth 1 -iname '*.bmp' | wc -l)"
output="$(mktemp -d)"
trap 'rm -rf "$output"' EXIT

# "BATCH_SECONDS PROCESS_SECONDS", the best of `runs` batches with the given job count.
best_seconds() {
  local jobs="$1" best_batch="" best_process="" start end process batch
  for _ in $(seq "$runs"); do
    start="$(date +%s.%N)"
    "$cli" batch --jobs "$jobs" --output "$output" "$scenes" >/dev/null 2>"$output/log"
    end="$(date +%s.%N)"
    process="$(echo "$end - $start" | bc -l)"
    batch="$(sed -n 's/^batch: [0-9]* pictures in \([0-9.]*\) s.*/\1/p' "$output/log")"
    if [ -z "$best_batch" ] || [ "$(echo "$batch < $best_batch" | bc -l)" = 1 ]; then
      best_batch="$batch"
    fi
    if [ -z "$best_process" ] || [ "$(echo "$process < $best_process" | bc -l)" = 1 ]; then
      best_process="$process"
    fi
  done
  echo "$best_batch $best_process"
}

report() {
  local label="$1" one="$2" all="$3" rate_one rate_all
  rate_one="$(echo "$pictures / $one" | bc -l)"
  rate_all="$(echo "$pictures / $all" | bc -l)"
  printf '%s\n' "$label"
  printf '  --jobs 1:  %6.2f s %8.2f pictures/s\n' "$one" "$rate_one"
  printf '  --jobs %-3d %6.2f s %8.2f pictures/s = %.2f x the one-job rate (target %.1f x)\n' \
    "$cores" "$all" "$rate_all" "$(echo "$rate_all / $rate_one" | bc -l)" \
    "$(echo "0.7 * $cores" | bc -l)"
}

read -r batch_one process_one <<<"$(best_seconds 1)"
read -r batch_all process_all <<<"$(best_seconds "$cores")"
printf 'pictures: %d of 640x480, cores: %d, best of %d runs\n' "$pictures" "$cores" "$runs"
report "batch (listing to last file written):" "$batch_one" "$batch_all"
report "process (including its start):" "$process_one" "$process_all"
