#!/usr/bin/env bash
# The built program as a person uses it, under a real X server (Xvfb, 1920x1080) with a window
# manager (openbox), started on a folder: `trellon FOLDER` lists it; a click on Debug in the middle
# of a batch is handled between two pictures (the console lines of the pictures after it stop);
# the inspection windows that a selection opens leave the keyboard with the dialog (Down selects
# the next picture), and a click on one activates it; after 320x240 pictures a 640x480 one leaves
# every window on the screen, and a 320x240 one after it leaves nothing of it in the picture area.
# Arguments: the program, trellon-scenes. Exit 77 (skipped) without the tools.
set -u
program="$(realpath "$1")"
scenes="$(realpath "$2")"
helpers="$(realpath "$(dirname "$0")/x_session.sh")"
# shellcheck source=app/x_session.sh
source "$helpers"
x_session_prepare
# Listed in this order: two small pictures, then twenty of 640x480.
"$scenes" --count 2 --width 320 --height 240 --prefix a "$work/pictures" >/dev/null || exit 1
"$scenes" --count 20 --prefix b "$work/pictures" >/dev/null || exit 1

cat >"$work/session.sh" <<'SESSION'
set -u
program="$1"
work="$2"
# shellcheck source=app/x_session.sh
source "$3"
windows=("Bottom-up extened lines" "Long length OCPF" "canny" "OCPF" "Vote" "VP estimation")
runs() { grep -c "Num Line Seg" "$work/stdout.txt"; }  # one console line a picture, Debug on
wait_runs() {
  for _ in $(seq 1 300); do
    [ "$(runs)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "$(runs) pictures run, not $1"
}
wait_for_window_manager
cd "$work" || exit 1
"$program" "$work/pictures" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
dialog="$(wait_visible Trellon)" || exit 1
read -r cl ct cr cb < <(client_rect "$dialog")
at() { echo $((cl + (cr - cl) * $1 / 571)) $((ct + (cb - ct) * $2 / 279)); }  # dialog units

# "Batch Test" (483..568 x 202..222 units) runs the 22 pictures; Debug (485 x 39..49) is
# clicked after two of them, and again after the batch.
read -r x y < <(at 525 212)
xdotool mousemove "$x" "$y" click 1
wait_runs 2
# As a person clicks: the button goes up some time after it went down, while a picture runs.
read -r x y < <(at 490 44)
xdotool mousemove "$x" "$y" mousedown 1 sleep 0.3 mouseup 1
clicked=$(runs)
[ "$clicked" -lt 20 ] || fail "the batch was nearly over ($clicked pictures) when Debug was clicked"
for _ in $(seq 1 600); do
  [ -f "$TRELLON_OUTPUT_DIR/VP_Distance.txt" ] && break
  sleep 0.1
done
[ -f "$TRELLON_OUTPUT_DIR/VP_Distance.txt" ] || fail "the batch did not end"
[ "$(wc -l <"$TRELLON_OUTPUT_DIR/VP_Distance.txt")" -ge 22 ] || fail "the batch ran short"
[ "$(runs)" -le $((clicked + 1)) ] ||
  fail "Debug, clicked after $clicked console lines, stopped them only at $(runs)"
echo "Debug clicked mid-batch: $clicked console lines, $(runs) at the end of the batch"
xdotool mousemove "$x" "$y" click 1
sleep 0.3

# A click on the list's first visible entry (the list, 484..571 x 72..199 units, shows the batch's
# last picture) opens the windows; Home then selects the folder's first picture, Down the next.
done=$(runs)
read -r x y < <(at 520 72)
xdotool mousemove "$x" $((y + 8)) click 1
for name in "${windows[@]}"; do wait_visible "$name" >/dev/null || exit 1; done
wait_runs $((done + 1))
sleep 0.5
active="$(xdotool getactivewindow)"
[ "$active" = "$dialog" ] ||
  fail "the inspection windows took the focus: \"$(xdotool getwindowname "$active")\" is active"
xdotool key Home
wait_runs $((done + 2))
xdotool key Down
wait_runs $((done + 3))
echo "the dialog kept the focus; Home and Down selected the first two pictures"
# The picture area (7..473 x 17..257 units) with the second small picture.
read -r px py < <(at 7 17)
read -r pr pb < <(at 473 257)
area=($((px - cl)) $((py - ct)) $((pr - px)) $((pb - py)))
sleep 0.5
small="$(window_region_sum "$dialog" "${area[@]}")"

# The third picture is 640x480: the windows placed for 320x240 grow and stay on the screen.
xdotool key Down
wait_runs $((done + 4))
sleep 1
for name in "${windows[@]}"; do
  read -r l t r b < <(frame_rect "$(visible "$name")")
  [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -lt 1920 ] && [ "$b" -lt 1080 ] ||
    fail "\"$name\" at $l $t $r $b runs off the 1920x1080 screen"
done
echo "after a 640x480 picture every window lies on the screen"
xdotool key Up
wait_runs $((done + 5))
sleep 0.5
[ "$(window_region_sum "$dialog" "${area[@]}")" = "$small" ] ||
  fail "the 640x480 picture shows through the 320x240 one after it"
echo "a 320x240 picture after the 640x480 one leaves nothing of it in the picture area"

vp="$(visible "VP estimation")"
read -r l t r b < <(client_rect "$vp")
xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
for _ in $(seq 1 50); do
  [ "$(xdotool getactivewindow)" = "$vp" ] && break
  sleep 0.1
done
[ "$(xdotool getactivewindow)" = "$vp" ] || fail "a click on \"VP estimation\" does not activate it"
echo "a click on \"VP estimation\" activated it"

end_with_escape "$dialog"
SESSION

run_in_x_session "$work" "$work/session.sh" "$program" "$work" "$helpers"
