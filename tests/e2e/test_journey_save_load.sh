#!/bin/bash
# Journey: save a disk into an image and write the image onto another disk, in the window.
# First run: RECOVER tab, GO; the save reads the disk (a weak sector in the file is read again
# until it reads, a bad one is given up after the retries) into SCTRX.SAV in the working
# directory. Second run on a blank disk: RECOVER tab, the LOAD option, GO. Afterwards the saved
# image is whole (header and 2880 sectors) and holds every readable sector of the first disk,
# and the second disk holds exactly the saved image.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

LOAD_OPTION_X=187 # the LOAD row of the RECOVER panel: panel (170, 61, 35, 8)
LOAD_OPTION_Y=349
BAD_SECTOR=60 # inside the file, as is the weak one
WEAK_SECTOR=45
FIRST_DATA_SECTOR=34 # the file's first cluster on an empty 1.44 MB FAT12 disk

pattern_file "$WORK/DATA.BIN" 30000
fat_image "$WORK/first.img" "$WORK/DATA.BIN"
cp "$WORK/first.img" "$WORK/first.orig"
fat_image "$WORK/second.img"
printf 'bad %s\nweak %s 2\n' "$BAD_SECTOR" "$WEAK_SECTOR" >"$WORK/plan"
cd "$WORK" || fail "cannot enter $WORK"

start_journey --sim "$WORK/first.img" --faults "$WORK/plan" --dump "$WORK/save.dump"
click_at "$TAB_X" "$TAB_RECOVER_Y"
{
  cell_box "$BAD_SECTOR" "$OUTLINE_BAD"
  cell_box "$WEAK_SECTOR" "$OUTLINE_GOOD"
  # The file's last side is read; the free sides after it are not read and stay not tested.
  cell_box 108 "$OUTLINE_GOOD"
  cell_box 2880 "$OUTLINE_NOT_TESTED"
} >"$WORK/saved.points"
press_go "$TAB_RECOVER_Y"
wait_operation_end saved 20 "$WORK/saved.points"
close_journey
[ "$(python3 "$DUMP" field save.dump SelectedMode)" = 3 ] || fail "the RECOVER tab was not selected"

[ -f SCTRX.SAV ] || fail "no SCTRX.SAV in the working directory: $(ls)"
python3 "$DISK" saved-header SCTRX.SAV || fail "the saved image is not whole"
python3 "$DISK" same-sectors SCTRX.SAV first.orig "$BAD_SECTOR" ||
  fail "the saved image does not hold the first disk's readable sectors"
cmp -s first.img first.orig || fail "saving changed the first disk"

start_journey --sim "$WORK/second.img" --dump "$WORK/load.dump"
click_at "$TAB_X" "$TAB_RECOVER_Y"
click_at "$LOAD_OPTION_X" "$LOAD_OPTION_Y"
shot blank
python3 "$PIXELS" points blank.png "$OX" "$OY" <(cell_area "$FIRST_DATA_SECTOR" "$AREA_FREE") ||
  fail "the second disk does not start empty"
{
  cell_area "$FIRST_DATA_SECTOR" "$AREA_USED"
  cell_area "$WEAK_SECTOR" "$AREA_USED"
} >"$WORK/loaded.points"
press_go "$TAB_RECOVER_Y"
wait_operation_end loaded 20 "$WORK/loaded.points"
close_journey
[ "$(python3 "$DUMP" field load.dump RecoverOptions | awk '{print $1, $2}')" = "0 -1" ] ||
  fail "LOAD was not the chosen option: $(python3 "$DUMP" field load.dump RecoverOptions)"

python3 "$DISK" same-sectors SCTRX.SAV second.img || fail "the second disk does not hold the saved image"
python3 "$DISK" same-sectors first.orig second.img "$BAD_SECTOR" ||
  fail "the second disk does not hold the first disk's readable sectors"
mcopy -n -i second.img ::DATA.BIN copied.bin || fail "mcopy cannot read the file from the second disk"
cmp -s <(head -c $(((BAD_SECTOR - FIRST_DATA_SECTOR) * 512)) copied.bin) \
  <(head -c $(((BAD_SECTOR - FIRST_DATA_SECTOR) * 512)) DATA.BIN) ||
  fail "the file on the second disk differs before its bad sector"
echo "PASS"
