#!/usr/bin/env bash
# The built program under a real X server (Xvfb, 1920x1080) with a window manager (openbox), driven
# with real input: a picture selected with Debug on opens the six inspection windows beside the
# dialog, none over it, each as wide as its picture; they take the keyboard (zoom changes what
# "VP estimation" shows); its close button closes it and Alt+F4 closes "canny", each alone, and the
# program runs on; the next run opens them again where they were, and a window the person moved
# stays there, also when the windows are made anew. Arguments: the program, trellon-scenes.
# Exit 77 (skipped) without the tools.
set -u
program="$(realpath "$1")"
scenes="$(realpath "$2")"
helpers="$(realpath "$(dirname "$0")/x_session.sh")"
# shellcheck source=app/x_session.sh
source "$helpers"
x_session_prepare
# The dialog lists its fixed start folder at start; relative, it resolves in the working directory.
"$scenes" --count 2 "$work/run/D:/Research/보도검출/논문쓰자/Experiment/time" >/dev/null || exit 1

cat >"$work/session.sh" <<'SESSION'
set -u
program="$1"
work="$2"
# shellcheck source=app/x_session.sh
source "$3"
windows=("Bottom-up extened lines" "Long length OCPF" "canny" "OCPF" "Vote" "VP estimation")
# The width of each window's picture: the 640x480 scene, or its flood-fill mask one pixel wider
# all round.
declare -A picture_width=([Bottom-up extened lines]=640 [Long length OCPF]=642 [canny]=640
  [OCPF]=640 [Vote]=640 [VP estimation]=640)
wait_for_window_manager
cd "$work/run" || exit 1
"$program" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
dialog="$(wait_visible Trellon)" || exit 1
read -r dl dt dr db < <(frame_rect "$dialog")
[ "$dl $dt" = "0 0" ] || fail "the dialog opens at $dl,$dt, not at the work area's top-left"

# Select the first picture: click into the list, which sits at 484..571 x 72..199 of the dialog
# template's 571 x 279 units shown at start.
read -r cl ct cr cb < <(client_rect "$dialog")
xdotool mousemove $((cl + (cr - cl) * 520 / 571)) $((ct + (cb - ct) * 72 / 279 + 8)) click 1
declare -A frame
for name in "${windows[@]}"; do wait_visible "$name" >/dev/null || exit 1; done
# A window the library sized to its picture only after it was placed moves back onto the screen:
# the places are read once they stay the same for half a second.
all_frames() { for name in "${windows[@]}"; do frame_rect "$(visible "$name")"; done; }
settled="$(all_frames)"
for _ in $(seq 1 20); do
  sleep 0.5
  now="$(all_frames)"
  [ "$now" = "$settled" ] && break
  settled="$now"
done
for name in "${windows[@]}"; do
  id="$(visible "$name")"
  frame[$name]="$(frame_rect "$id")" || exit 1
  # shellcheck disable=SC2086
  inside ${frame[$name]} 0 0 1919 1079 || fail "\"$name\" (${frame[$name]}) runs off the screen"
  read -r l t r b < <(client_rect "$id")
  [ $((r - l + 1)) -eq "${picture_width[$name]}" ] ||
    fail "\"$name\" is $((r - l + 1)) wide, its picture ${picture_width[$name]}"
  # shellcheck disable=SC2086
  overlap ${frame[$name]} $dl $dt $dr $db && fail "\"$name\" (${frame[$name]}) covers the dialog"
  echo "\"$name\" at ${frame[$name]}, clear of the dialog at $dl $dt $dr $db"
done

# Zoom in on "VP estimation" with its keyboard shortcut: the window shows something else. The key
# goes again when nothing changed after 2 s: on a busy machine the toolkit may see the key before it
# has taken the window's activation in (a blocked window never reacts, however often).
vp="$(visible "VP estimation")"
timeout 10 xdotool windowactivate --sync "$vp" || fail "\"VP estimation\" takes no focus"
timeout 10 xdotool windowfocus --sync "$vp" || fail "\"VP estimation\" takes no keyboard focus"
sleep 0.3
xwd -silent -id "$vp" >"$work/before.xwd"
changed=no
for _ in 1 2 3; do
  xdotool key ctrl+plus
  for _ in $(seq 1 20); do
    sleep 0.1
    xwd -silent -id "$vp" >"$work/after.xwd"
    if ! cmp -s "$work/before.xwd" "$work/after.xwd"; then changed=yes; break 2; fi
  done
done
[ "$changed" = yes ] || fail "zooming in changes nothing in \"VP estimation\" (active:" \
  "$(xdotool getactivewindow getwindowname), focus: $(xdotool getwindowfocus getwindowname))"
echo "zoom in changed the picture of \"VP estimation\""

# Its close button, at the right end of its title bar.
read -r l t r b < <(client_rect "$vp")
read -r _ ft _ _ < <(frame_rect "$vp")
xdotool mousemove $((r - 10)) $(((ft + t) / 2)) click 1
wait_gone "VP estimation"
alive "after the close button of \"VP estimation\""
echo "the close button closed \"VP estimation\""

# Alt+F4 on "canny".
canny="$(visible canny)"
timeout 10 xdotool windowactivate --sync "$canny" || fail "\"canny\" takes no focus"
xdotool key alt+F4
wait_gone canny
alive "after Alt+F4 on \"canny\""
[ -n "$(visible Trellon)" ] || fail "the dialog went with \"canny\""
for name in "Bottom-up extened lines" "Long length OCPF" "OCPF" "Vote"; do
  [ -n "$(visible "$name")" ] || fail "\"$name\" went with \"canny\""
done
echo "Alt+F4 closed \"canny\" alone"

# The next run (the second picture) opens the closed windows again where they were.
timeout 10 xdotool windowactivate --sync "$dialog" || fail "the dialog takes no focus"
xdotool key Down
for name in "VP estimation" canny; do
  id="$(wait_visible "$name")" || exit 1
  [ "$(frame_rect "$id")" = "${frame[$name]}" ] ||
    fail "\"$name\" opened again at $(frame_rect "$id"), not at ${frame[$name]}"
done
echo "the next run opened \"VP estimation\" and \"canny\" again where they were"

# The person moves "OCPF"; two clicks on Debug destroy all the windows; the next run makes them
# anew, "OCPF" where it was moved to, the others at their places.
xdotool windowmove --sync "$(visible OCPF)" 300 480
sleep 0.3
frame[OCPF]="$(frame_rect "$(visible OCPF)")" || exit 1
debug=($((cl + (cr - cl) * 490 / 571)) $((ct + (cb - ct) * 44 / 279)))
xdotool mousemove "${debug[@]}" click 1
for name in "${windows[@]}"; do wait_gone "$name"; done
xdotool mousemove "${debug[@]}" click 1
sleep 0.3
xdotool mousemove $((cl + (cr - cl) * 520 / 571)) $((ct + (cb - ct) * 72 / 279 + 8)) click 1
for name in "${windows[@]}"; do
  id="$(wait_visible "$name")" || exit 1
  [ "$(frame_rect "$id")" = "${frame[$name]}" ] ||
    fail "\"$name\" made anew at $(frame_rect "$id"), not at ${frame[$name]}"
done
echo "made anew, every window came back where it was, \"OCPF\" where it was moved to"

end_with_escape "$dialog"
SESSION

run_in_x_session "$work" "$work/session.sh" "$program" "$work" "$helpers"
