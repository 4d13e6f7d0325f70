#!/usr/bin/env bash
# The built program's --help and --version with no display at all: each exits 0 and prints to
# standard output alone, the help naming --method and the FOLDER; an unknown option is named on
# standard error with status 1. Arguments: the program, its version.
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
QT_QPA_PLATFORM=offscreen "$program" --smooth >"$work/out.txt" 2>"$work/err.txt"
code=$?
[ "$code" -eq 1 ] || fail "an unknown option exits with $code"
grep -q 'unknown argument "--smooth"' "$work/err.txt" || fail "the unknown option is not named"
QT_QPA_PLATFORM=offscreen "$program" "$work/none" >"$work/out.txt" 2>"$work/err.txt"
code=$?
[ "$code" -eq 1 ] || fail "a folder that is not there exits with $code"
grep -q "is not a folder" "$work/err.txt" || fail "the missing folder is not named"
[ "$status" -eq 0 ] && echo "help, version and bad arguments answered without a display"
exit "$status"
