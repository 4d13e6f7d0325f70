#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for SECONDS each, starting from a generated corpus
# (kept in the build folder, so later runs go on from where earlier ones stopped).
# Usage: run-fuzz.sh BUILD_DIR SECONDS [WORKERS]
# With FUZZ_RUNS set, each target instead runs that many inputs from a fixed seed (FUZZ_RUNS_SLOW
# for the two that estimate every input, video and methods): the same inputs on every machine, so
# a short check passes or fails the same way wherever it runs. The short runs go side by side.
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
workers="${3:-1}"
corpus="$build/fuzz-corpus"
"$build/fuzz/make_fuzz_seeds" "$corpus"

run_target() {
  local target="$1" runs="$2"
  local program="$build/fuzz/${target}_fuzz"
  mkdir -p "$build/fuzz-crashes/$target"
  local parallel=()
  # With several workers libFuzzer writes one fuzz-N.log per worker into the current folder.
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers" -ignore_crashes=0)
  local budget=(-max_total_time="$seconds")
  [ -n "$runs" ] && budget=(-runs="$runs" -seed=1)
  "$program" "${budget[@]}" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 "${parallel[@]}" \
    -artifact_prefix="$build/fuzz-crashes/$target/" "$corpus/$target" \
    >"$build/fuzz-$target.log" 2>&1
}

report() {
  local target="$1" ok="$2"
  if [ "$ok" -ne 0 ]; then
    echo "$target: failure; see $build/fuzz-$target.log and $build/fuzz-crashes/$target/"
    tail -n 30 "$build/fuzz-$target.log"
  fi
  grep -hE '^stat::number_of_executed_units|^#[0-9]+.*(DONE|pulse)|cov:' "$build/fuzz-$target.log" | tail -n 2 || true
}

targets=(ground_truth labels records picture video methods)
status=0
if [ -n "${FUZZ_RUNS:-}" ]; then
  declare -A pids
  for target in "${targets[@]}"; do
    runs="$FUZZ_RUNS"
    case "$target" in video | methods) runs="${FUZZ_RUNS_SLOW:-$FUZZ_RUNS}" ;; esac
    echo "== $target: $runs inputs"
    run_target "$target" "$runs" &
    pids[$target]=$!
  done
  for target in "${targets[@]}"; do
    ok=0
    wait "${pids[$target]}" || ok=$?
    report "$target" "$ok"
    [ "$ok" -eq 0 ] || status=1
  done
else
  for target in "${targets[@]}"; do
    echo "== $target: ${seconds}s"
    ok=0
    run_target "$target" "" || ok=$?
    report "$target" "$ok"
    [ "$ok" -eq 0 ] || status=1
  done
fi
exit $status
