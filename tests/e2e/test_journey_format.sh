#!/bin/bash
# Journey: format a disk that holds a file, in the window: FORMAT tab, GO (full format, the
# default). Afterwards the disk is an empty FAT12 file system: fsck.fat finds nothing and mdir
# lists no file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

FIRST_DATA_SECTOR=34 # the file's first cluster

pattern_file "$WORK/DATA.BIN" 30000
fat_image "$WORK/disk.img" "$WORK/DATA.BIN"
mdir -i "$WORK/disk.img" ::DATA.BIN >/dev/null || fail "the fixture holds no file"

start_journey --sim "$WORK/disk.img" --dump "$WORK/dump.txt"
click_at "$TAB_X" "$TAB_FORMAT_Y"
{
  cell_area "$FIRST_DATA_SECTOR" "$AREA_FREE"
  # The map is read again from the new disk: nothing shows as tested.
  cell_box 2880 "$OUTLINE_NOT_TESTED"
} >"$WORK/formatted.points"
press_go "$TAB_FORMAT_Y"
wait_operation_end formatted 25 "$WORK/formatted.points"
close_journey
dump_value() { python3 "$DUMP" field "$WORK/dump.txt" "$1"; }
[ "$(dump_value SelectedMode)" = 2 ] || fail "the FORMAT tab was not selected"
[ "$(dump_value FormatOptions | awk '{print $1}')" = -1 ] || fail "not a full format: $(dump_value FormatOptions)"

code=0
fsck.fat -n "$WORK/disk.img" >"$WORK/fsck.out" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "fsck.fat found faults ($code): $(cat "$WORK/fsck.out")"
grep -q ': 0 files, 0/2847 clusters$' "$WORK/fsck.out" || fail "not an empty 2847-cluster volume: $(cat "$WORK/fsck.out")"
findings=$(grep -v -e '^fsck.fat ' -e '^Leaving filesystem unchanged.$' -e '^$' \
  -e ': 0 files, 0/2847 clusters$' "$WORK/fsck.out" || true)
[ -z "$findings" ] || fail "fsck.fat findings:
$findings"
mdir -i "$WORK/disk.img" :: >"$WORK/mdir.out" 2>&1 || fail "mdir failed: $(cat "$WORK/mdir.out")"
grep -qx 'No files' "$WORK/mdir.out" || fail "the root directory is not empty: $(cat "$WORK/mdir.out")"
echo "PASS"
