#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for SECONDS each, starting from a generated corpus
# (kept in the build folder, so later runs go on from where earlier ones stopped).
# Usage: run-fuzz.sh BUILD_DIR SECONDS [WORKERS]
# With FUZZ_RUNS set, each target instead runs that many inputs from a fixed seed: the same inputs
# on every machine, so a short check passes or fails the same way wherever it runs.
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
workers="${3:-1}"
corpus="$build/fuzz-corpus"
"$build/fuzz/make_fuzz_seeds" "$corpus"
status=0
for target in ground_truth picture video methods; do
  program="$build/fuzz/${target}_fuzz"
  mkdir -p "$build/fuzz-crashes/$target"
  if [ -n "${FUZZ_RUNS:-}" ]; then echo "== $target: $FUZZ_RUNS inputs"; else echo "== $target: ${seconds}s"; fi
  parallel=()
  # With several workers libFuzzer writes one fuzz-N.log per worker into the current folder.
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers" -ignore_crashes=0)
  budget=(-max_total_time="$seconds")
  [ -n "${FUZZ_RUNS:-}" ] && budget=(-runs="$FUZZ_RUNS" -seed=1)
  if ! "$program" "${budget[@]}" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
      -print_final_stats=1 "${parallel[@]}" \
      -artifact_prefix="$build/fuzz-crashes/$target/" "$corpus/$target" \
      >"$build/fuzz-$target.log" 2>&1; then
    echo "$target: failure; see $build/fuzz-$target.log and $build/fuzz-crashes/$target/"
    tail -n 30 "$build/fuzz-$target.log"
    status=1
  fi
  grep -hE '^stat::number_of_executed_units|^#[0-9]+.*(DONE|pulse)|cov:' "$build/fuzz-$target.log" | tail -n 2 || true
done
exit $status
