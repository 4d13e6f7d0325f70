#!/usr/bin/env bash
# Starts the built program in a real X window (Xvfb), waits for the window "Trellon", sends Escape
# and expects the program to end by itself with status 0. Exit 77 (skipped) without xvfb-run or
# xdotool.
set -u
program="$1"
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TRELLON_OUTPUT_DIR="$work/output"

cat >"$work/session.sh" <<'SESSION'
set -u
program="$1"
cd "$2"
"$program" >"$2/stdout.txt" 2>"$2/stderr.txt" &
pid=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Trellon$' | head -n 1)"
if [ -z "$window" ]; then
  echo "no window named Trellon appeared"
  kill "$pid"
  exit 1
fi
echo "window $window: $(xdotool getwindowname "$window")"
# No window manager under Xvfb: give the window the focus ourselves, then press the key.
timeout 10 xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    echo "program ended with status $status"
    exit "$status"
  fi
  sleep 0.1
done
echo "program still running 10 s after Escape"
kill "$pid"
exit 1
SESSION

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh" "$program" "$work"
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- program stderr"
  cat "$work/stderr.txt" 2>/dev/null
fi
exit "$status"
