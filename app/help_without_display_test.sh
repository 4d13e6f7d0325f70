#!/usr/bin/env bash
# The built program's --help and --version with no display at all: each exits 0 and prints to
# standard output alone, the help naming --method and the FOLDER. Bad arguments, also without a
# display, are named on standard error with status 1 (not the toolkit's abort for want of a
# display), the toolkit's own options passed over. Arguments: the program, its version.
set -u
program="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
run() {  # the program with no display and no platform chosen; out.txt, err.txt, the status
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$work/out.txt" \
    2>"$work/err.txt"
}
for option in --help -h; do
  run "$option"
  code=$?
  [ "$code" -eq 0 ] || fail "$option exits with $code: $(cat "$work/err.txt")"
  grep -q -- "--method NAME" "$work/out.txt" || fail "$option names no --method"
  grep -q "FOLDER" "$work/out.txt" || fail "$option names no FOLDER"
  [ -s "$work/err.txt" ] && fail "$option writes to standard error: $(cat "$work/err.txt")"
done
run --version
code=$?
[ "$code" -eq 0 ] || fail "--version exits with $code"
[ "$(cat "$work/out.txt")" = "trellon $version" ] || fail "--version prints $(cat "$work/out.txt")"
# Each bad command line and what standard error must say of it.
bad_arguments=(
  '--smooth|unknown argument "--smooth"'
  '--method bogus|--method: unknown method "bogus"'
  "$work/none|\"$work/none\" is not a folder"
  "-platform offscreen --method=fused $work/none|\"$work/none\" is not a folder"
  'a b|one folder only: "a" and "b"'
)
for case in "${bad_arguments[@]}"; do
  arguments="${case%%|*}"
  expected="${case#*|}"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  run $arguments
  code=$?
  [ "$code" -eq 1 ] || fail "\"$arguments\" exits with $code: $(cat "$work/err.txt")"
  grep -qF -- "trellon: $expected" "$work/err.txt" ||
    fail "\"$arguments\" does not say $expected: $(cat "$work/err.txt")"
  [ -s "$work/out.txt" ] && fail "\"$arguments\" writes to standard output"
done
[ "$status" -eq 0 ] && echo "help, version and bad arguments answered without a display"
exit "$status"
