#!/bin/bash
# Journey: a 720 KB disk in the window. The map has no cells for sectors 10 to 18 of each side:
# they show the map's background before and after a scan, while the disk's own cells are
# outlined as read, the last one as track 79, head 1, sector 9; the scan leaves the disk as it
# was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

SIDE_SECTORS=9
MAP_BACKGROUND=061a1a # between the cells of the empty map

# cell_of T H S COLOUR: a `box` points line for the outline of the cell of (T, H, S).
cell_of() {
  echo "box $((7 * $1 + 7)) $((130 * $2 + 7 * $3 + 10)) $CELL_SIZE $4 track $1 head $2 sector $3"
}
# absent_cells TRACK...: every pixel of the cells of sectors 10 to 18 of both sides of the
# tracks, as the map's background.
absent_cells() {
  local t h s inset
  for t in "$@"; do
    for h in 0 1; do
      for ((s = SIDE_SECTORS + 1; s <= 18; s++)); do
        for inset in 0 1 2; do
          echo "box $((7 * t + 7 + inset)) $((130 * h + 7 * s + 10 + inset))" \
            "$((CELL_SIZE - 2 * inset)) $MAP_BACKGROUND track $t head $h sector $s"
        done
      done
    done
  done
}

pattern_file "$WORK/DATA.BIN" 30000
rm -f "$WORK/disk.img"
mkfs.fat -C "$WORK/disk.img" 720 >/dev/null || fail "mkfs.fat failed"
mcopy -i "$WORK/disk.img" "$WORK/DATA.BIN" ::DATA.BIN || fail "mcopy failed"
[ "$(stat -c %s "$WORK/disk.img")" = 737280 ] || fail "the fixture is not a 720 KB image"
cp "$WORK/disk.img" "$WORK/disk.orig"

start_journey --sim "$WORK/disk.img" --dump "$WORK/dump.txt"
{
  absent_cells 0 1 40 79
  cell_of 0 0 1 "$OUTLINE_NOT_TESTED"
  cell_of 79 1 "$SIDE_SECTORS" "$OUTLINE_NOT_TESTED"
} >"$WORK/before.points"
shot before
python3 "$PIXELS" points "$WORK/before.png" "$OX" "$OY" "$WORK/before.points" ||
  fail "the empty map of the 720 KB disk is wrong"

{
  absent_cells 0 1 40 79
  cell_of 0 0 1 "$OUTLINE_GOOD"
  cell_of 40 1 5 "$OUTLINE_GOOD"
  cell_of 79 1 "$SIDE_SECTORS" "$OUTLINE_GOOD"
} >"$WORK/scanned.points"
press_go "$TAB_SCAN_Y"
wait_operation_end scanned 20 "$WORK/scanned.points"
close_journey
cmp -s "$WORK/disk.img" "$WORK/disk.orig" || fail "the scan changed the disk"
# The map holds the disk's 1440 sectors, each read good (2).
tests=$(python3 "$DUMP" field "$WORK/dump.txt" SectorTest)
[ "$tests" = "$(printf '2%.0s' $(seq 1440))" ] ||
  fail "the dump's SectorTest is not 1440 good sectors: ${#tests} digits, ${tests//2/}"
echo "PASS"
