#!/bin/bash
# Journey: the window itself. Resting the pointer on a mode tab names it on the hint line (the
# very pixels the headless program draws for the same pointer), leaving the window blanks the
# line again; dragging the slider's start cursor to the right moves the start of the range (as
# in the headless program, pixels and StartPosition); dragging a free spot of the map moves
# the whole window with the pointer.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

SLIDER_STRIP=0,0,572,20
# Where the start cursor is pressed. It is drawn at x 6..13, rows 8..16; its image (the press
# target) should follow it (x 4..13, rows 4..12 at position 1), but the window still takes
# presses on the image's first place, x 16..31, rows 4..18. The headless run tells which of
# the two places takes the press; the window must then do the same.
START_CURSOR_CANDIDATES=(8 23)
START_CURSOR_Y=10
SLIDE_TO_X=300
MAP_SPOT_X=300 # a spot of the disk map: no control there
MAP_SPOT_Y=150
MOVE_DX=60
MOVE_DY=40

# The same steps on the headless program, for its hint line, slider pixels and dump.
reference_script() {
  cat <<SCRIPT
move $TAB_X $TAB_FORMAT_Y
wait 1200
screenshot $WORK/ref-format.png
move $TAB_X $TAB_SCAN_Y
wait 1200
screenshot $WORK/ref-scan.png
move $START_CURSOR_X $START_CURSOR_Y
press $START_CURSOR_X $START_CURSOR_Y
wait 200
move 100 $START_CURSOR_Y
wait 200
move 200 $START_CURSOR_Y
wait 200
move $SLIDE_TO_X $START_CURSOR_Y
wait 300
release $SLIDE_TO_X $START_CURSOR_Y
wait 300
screenshot $WORK/ref-slid.png
dump $WORK/ref.dump
SCRIPT
}
fat_image "$WORK/disk.img"
ref_start=1
for START_CURSOR_X in "${START_CURSOR_CANDIDATES[@]}"; do
  reference_script >"$WORK/reference.script"
  cp "$WORK/disk.img" "$WORK/ref.img"
  "$SECTORIX" --sim "$WORK/ref.img" --script "$WORK/reference.script" >"$WORK/ref.out" 2>&1 ||
    fail "the headless reference run failed: $(cat "$WORK/ref.out")"
  ref_start=$(python3 "$DUMP" field "$WORK/ref.dump" StartPosition)
  [ "$ref_start" -gt 1 ] && break
done
[ "$ref_start" -gt 1 ] || fail "no headless drag moved the start cursor ($ref_start)"
[ "$START_CURSOR_X" = "${START_CURSOR_CANDIDATES[0]}" ] ||
  echo "NOTE: the start cursor takes presses at its first place (x $START_CURSOR_X), not where it is drawn"
ref_digest() { python3 "$PIXELS" digest "$WORK/$1.png" 0 0 "$2"; }

start_journey --sim "$WORK/disk.img" --dump "$WORK/dump.txt"
shot blank
blank=$(region_of blank "$HINT_LINE")

point_at "$TAB_X" "$TAB_FORMAT_Y"
wait_until hint-format 5 idle "$HINT_LINE" "$(ref_digest ref-format "$HINT_LINE")" /dev/null
[ "$(region_of hint-format "$HINT_LINE")" != "$blank" ] || fail "the FORMAT tab's hint is the blank line"
point_at "$TAB_X" "$TAB_SCAN_Y"
wait_until hint-scan 5 idle "$HINT_LINE" "$(ref_digest ref-scan "$HINT_LINE")" /dev/null
[ "$(region_of hint-scan "$HINT_LINE")" != "$(region_of hint-format "$HINT_LINE")" ] ||
  fail "the SCAN and FORMAT tabs show the same hint"
xdotool mousemove --sync 1000 700
wait_until hint-gone 5 idle "$HINT_LINE" "$blank" /dev/null

# Slider: hold the start cursor and slide it to the right in a few steps.
point_at "$START_CURSOR_X" "$START_CURSOR_Y"
xdotool mousedown 1
for x in 100 200 "$SLIDE_TO_X"; do
  sleep 0.2
  point_at "$x" "$START_CURSOR_Y"
done
sleep 0.3
xdotool mouseup 1
wait_until slid 5 idle "$SLIDER_STRIP" "$(ref_digest ref-slid "$SLIDER_STRIP")" /dev/null

# Window: hold a free spot of the map and drag; the window follows the pointer.
point_at "$MAP_SPOT_X" "$MAP_SPOT_Y"
xdotool mousedown 1
for step in 1 2 3 4; do
  sleep 0.1
  xdotool mousemove --sync $((OX + MAP_SPOT_X + MOVE_DX * step / 4)) $((OY + MAP_SPOT_Y + MOVE_DY * step / 4))
done
sleep 0.3
xdotool mouseup 1
for ((i = 0; i < 50; i++)); do
  [ "$(window_position)" = "$((OX + MOVE_DX)) $((OY + MOVE_DY))" ] && break
  sleep 0.1
done
[ "$(window_position)" = "$((OX + MOVE_DX)) $((OY + MOVE_DY))" ] ||
  fail "the window is at $(window_position) after the drag, expected $((OX + MOVE_DX)) $((OY + MOVE_DY))"
OX=$((OX + MOVE_DX))
OY=$((OY + MOVE_DY))
# The moved window shows the same slider (the drag did not reach the slider or a control).
wait_until moved 5 idle "$SLIDER_STRIP" "$(ref_digest ref-slid "$SLIDER_STRIP")" /dev/null

close_journey
got="$(python3 "$DUMP" field "$WORK/dump.txt" StartPosition) $(python3 "$DUMP" field "$WORK/dump.txt" EndPosition)"
want="$ref_start $(python3 "$DUMP" field "$WORK/ref.dump" EndPosition)"
[ "$got" = "$want" ] || fail "StartPosition EndPosition: $got, expected $want"
echo "PASS"
