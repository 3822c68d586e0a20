#!/bin/bash
# Journey: scan a failing disk in the window. The user turns on the search for the failing
# sector (SCAN slot 3), rests the pointer on GO and clicks it; the scan runs to the end. Two
# sectors are bad and one is weak (fails once, then reads): the map outlines exactly the bad
# ones white, and after CLOSE the dump records them as bad (3) and every other sector good (2).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

SEARCH_SLOT_X=230 # SCAN slot 3 (ScanOptions row 9): the right-hand button at panel (214, 61)
SEARCH_SLOT_Y=352
BAD_SECTORS=(45 1500)
WEAK_SECTOR=35

pattern_file "$WORK/DATA.BIN" 30000
fat_image "$WORK/disk.img" "$WORK/DATA.BIN"
printf 'bad %s\n' "${BAD_SECTORS[@]}" >"$WORK/plan"
echo "weak $WEAK_SECTOR 1" >>"$WORK/plan"

start_journey --sim "$WORK/disk.img" --faults "$WORK/plan" --dump "$WORK/dump.txt"
click_at "$SEARCH_SLOT_X" "$SEARCH_SLOT_Y"

{
  for n in "${BAD_SECTORS[@]}"; do cell_box "$n" "$OUTLINE_BAD"; done
  cell_box "$WEAK_SECTOR" "$OUTLINE_GOOD"
  cell_box 1 "$OUTLINE_GOOD"
  cell_box 44 "$OUTLINE_GOOD"
  cell_box 2880 "$OUTLINE_GOOD"
} >"$WORK/scanned.points"
# Before the scan no cell is outlined as tested.
shot before
python3 "$PIXELS" points "$WORK/before.png" "$OX" "$OY" <(cell_box 2880 "$OUTLINE_NOT_TESTED") ||
  fail "the last sector's cell is not shown untested before the scan"

press_go "$TAB_SCAN_Y"
wait_operation_end scanned 20 "$WORK/scanned.points"
close_journey

[ "$(python3 "$DUMP" field "$WORK/dump.txt" ScanOptions | awk '{print $9}')" = -1 ] ||
  fail "the search option is not on: $(python3 "$DUMP" field "$WORK/dump.txt" ScanOptions)"
listed=()
for n in "${BAD_SECTORS[@]}"; do listed+=("$n=3"); done
python3 "$DUMP" sector-test "$WORK/dump.txt" 2 "${listed[@]}" || fail "the dump's SectorTest is wrong"
echo "PASS"
