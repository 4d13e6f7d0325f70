# shellcheck shell=bash
# For the desktop program's tests under a real X server: the tools they need, an X server (Xvfb,
# 1920x1080) with a window manager (openbox) to run a session script in, and the helpers the
# session uses (it sources this file too). Sourced; defines functions only.

# A test script's start: exit 77 (skipped) without the tools, else a scratch folder `work`, removed
# when the script ends, that also holds the program's output folder.
x_session_prepare() {
  x_session_require_tools
  work="$(mktemp -d)"
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  export TRELLON_OUTPUT_DIR="$work/output"
}

# Exit 77 (skipped) unless every tool is there.
x_session_require_tools() {
  local tool
  for tool in Xvfb xdotool openbox xwininfo xprop xwd; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

# run_in_x_session WORK SESSION ARGS...: runs `bash SESSION ARGS...` on a new X server with openbox
# and returns its status; on failure shows WORK/stderr.txt (the program's) and openbox's output.
run_in_x_session() {
  local work="$1" xvfb openbox status
  shift
  # A display number the server picks itself: no race with other servers starting meanwhile.
  rm -f "$work/display"
  # -noreset: a server resets when its last client leaves, and a window manager connecting just
  # then fails to open the display.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.txt" &
  xvfb=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    echo "Xvfb did not start"
    cat "$work/xvfb.txt"
    kill "$xvfb" 2>/dev/null
    return 1
  fi
  local -x DISPLAY
  DISPLAY=":$(head -n 1 "$work/display")"
  # The session starts once openbox manages the screen; an openbox that ended on its way up is
  # started again.
  for _ in 1 2 3; do
    openbox --sm-disable >>"$work/openbox.txt" 2>&1 &
    openbox=$!
    for _ in $(seq 1 100); do
      kill -0 "$openbox" 2>/dev/null || break
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break 2
      sleep 0.1
    done
    kill "$openbox" 2>/dev/null
    wait "$openbox" 2>/dev/null
  done
  bash "$@"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "--- program stderr"
    cat "$work/stderr.txt" 2>/dev/null
    echo "--- openbox ($(kill -0 "$openbox" 2>/dev/null && echo running || echo ended))"
    cat "$work/openbox.txt"
  fi
  kill "$openbox" "$xvfb" 2>/dev/null
  return "$status"
}

# The session's helpers. `pid` is the program under test, if any: a failure ends it.
pid=""
fail() {  # also from inside $(...), whose status the caller checks
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}
wait_for_window_manager() {
  timeout 10 bash -c 'until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
    sleep 0.1; done' || fail "openbox did not start"
}
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_visible() {
  local id
  id="$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
  [ -n "$id" ] || fail "no visible window \"$1\""
  echo "$id"
}
wait_gone() {
  for _ in $(seq 1 50); do
    [ -z "$(visible "$1")" ] && return 0
    sleep 0.1
  done
  fail "\"$1\" is still open"
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended ($*)"; }
# "left top right bottom" of the window's frame (inclusive), and of its client area.
client_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, x+w-1, y+h-1}'
}
frame_rect() {  # waits for the window manager to frame the window
  local l t r b el er et eb
  for _ in $(seq 1 200); do
    if read -r el er et eb < <(xprop -id "$1" _NET_FRAME_EXTENTS | grep '=' |
      sed 's/.*= //; s/,//g'); then
      read -r l t r b < <(client_rect "$1")
      echo $((l - el)) $((t - et)) $((r + er)) $((b + eb))
      return 0
    fi
    sleep 0.1
  done
  fail "window $1 has no frame"
}
overlap() {  # two rectangles, 8 numbers
  [ "$1" -le "$7" ] && [ "$5" -le "$3" ] && [ "$2" -le "$8" ] && [ "$6" -le "$4" ]
}
inside() {  # the first of two rectangles (8 numbers) lies inside the second
  [ "$1" -ge "$5" ] && [ "$2" -ge "$6" ] && [ "$3" -le "$7" ] && [ "$4" -le "$8" ]
}
# Ends the program with Escape on the dialog (window id $1) and exits with its status.
end_with_escape() {
  timeout 10 xdotool windowactivate --sync "$1" || fail "the dialog takes no focus"
  xdotool key Escape
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      local status=$?
      echo "Escape ended the program with status $status"
      exit "$status"
    fi
    sleep 0.1
  done
  fail "program still running 10 s after Escape"
}
# A checksum of the pixels of window $1 in the rectangle x $2, y $3, width $4, height $5 (window
# pixels), read from its xwd dump.
window_region_sum() {
  xwd -silent -id "$1" | /usr/bin/python3 -c '
import hashlib, struct, sys
dump = sys.stdin.buffer.read()
header = struct.unpack(">25I", dump[:100])
size, width, height, bits, line, colours = header[0], header[4], header[5], header[11], header[12], header[19]
x, y, w, h = (int(v) for v in sys.argv[1:5])
pixels = dump[size + 12 * colours:]
step = bits // 8
rows = (pixels[r * line + x * step:r * line + (x + w) * step] for r in range(y, y + h))
print(hashlib.md5(b"".join(rows)).hexdigest())' "$2" "$3" "$4" "$5"
}
