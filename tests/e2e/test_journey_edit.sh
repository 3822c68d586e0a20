#!/bin/bash
# Journey: EDIT in the window. EDIT tab, GO: the cursor stands on the first transfer of the
# range (track 0, head 0, sector 1, a whole side at the default transfer size) and is tested
# again and again. The arrow keys move it: Left twice wraps round to track 78, Down takes it to
# the other head. GO again stops the run; the map is read again from the disk and the dump
# written at CLOSE keeps the cursor's place.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

OUTLINE_CURSOR=5e808e

# sector_number T H S
sector_number() { echo $(($1 * 36 + $2 * 18 + $3)); }

pattern_file "$WORK/DATA.BIN" 30000
fat_image "$WORK/disk.img" "$WORK/DATA.BIN"
cp "$WORK/disk.img" "$WORK/disk.orig"
start_journey --sim "$WORK/disk.img" --dump "$WORK/dump.txt"
click_at "$TAB_X" "$TAB_EDIT_Y"
press_go "$TAB_EDIT_Y"
first=$(points_file first "$(cell_box "$(sector_number 0 0 1)" "$OUTLINE_CURSOR")" \
  "$(cell_box "$(sector_number 0 0 18)" "$OUTLINE_CURSOR")")
wait_until cursor-first 10 points "$first"

focus_window
for key in Left Left Down; do
  xdotool key "$key"
  sleep 0.3
done
moved=$(sector_number 78 1 1)
moved_points=$(points_file moved "$(cell_box "$moved" "$OUTLINE_CURSOR")" \
  "$(cell_box "$(sector_number 78 1 18)" "$OUTLINE_CURSOR")")
wait_until cursor-moved 10 points "$moved_points"

# The pointer still rests on GO: a click stops the run.
xdotool click 1
stopped_points=$(points_file stopped "$(cell_box "$moved" "$OUTLINE_NOT_TESTED")" \
  "$(cell_box "$(sector_number 0 0 1)" "$OUTLINE_NOT_TESTED")")
wait_until stopped 10 idle "$GO_CAPTION" "$GO_IDLE" "$stopped_points"
close_journey

dump_value() { python3 "$DUMP" field "$WORK/dump.txt" "$1"; }
got="$(dump_value ActiveOperation) $(dump_value SelectedMode) $(dump_value EditTrack) $(dump_value EditHead) $(dump_value EditSector)"
[ "$got" = "0 4 78 1 1" ] || fail "ActiveOperation SelectedMode EditTrack EditHead EditSector: $got, expected 0 4 78 1 1"
# Only reads ran (the default EDIT options): the disk is as it was.
cmp -s "$WORK/disk.img" "$WORK/disk.orig" || fail "testing under the cursor changed the disk"
echo "PASS"
