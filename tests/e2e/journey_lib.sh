# Helpers for the user-journey tests (test_journey_*.sh): the real window on a simulated drive
# at --speed 0, placed at a known spot of the screen and driven with xdotool in client pixels.
# Sourced after lib.sh, which provides start_program, expect_exit, fail and $WORK.

# The program's path stays valid when a journey changes its working directory.
SECTORIX=$(realpath "$SECTORIX")

# Where the window's client area is put on the 1024 x 768 screen.
OX=100
OY=80

# Client pixels of the full view (bar top at 284).
GO_X=290
GO_Y=299
GO_REST_S=0.7 # the GO button opens in about 600 ms of rest
CLOSE_X=196
CLOSE_Y=296
# Mode tabs: tab i spans y 284 + 10 + 18i .. +17, x 264..314.
TAB_X=289
TAB_SCAN_Y=320
TAB_FORMAT_Y=338
TAB_RECOVER_Y=356
TAB_EDIT_Y=374
# The GO button's picture, and the field of its caption (x 273..307 at bar top + 12, 7 rows
# of text), as left, top, right, bottom.
GO_BUTTON=262,291,319,308
GO_CAPTION=273,296,308,303
# The hint line: panel row 106, x 187..386, 8 rows.
HINT_LINE=187,390,387,398

PIXELS="$E2E_DIR/journey_pixels.py"
DUMP="$E2E_DIR/journey_dump.py"
DISK="$E2E_DIR/journey_disk.py"

# fat_image FILE [HOST-FILE...]: a fresh 1.44 MB FAT12 image holding the given files.
fat_image() {
  local image=$1
  shift
  rm -f "$image"
  mkfs.fat -C "$image" 1440 >/dev/null || fail "mkfs.fat failed"
  local f
  for f in "$@"; do
    mcopy -i "$image" "$f" "::$(basename "$f" | tr '[:lower:]' '[:upper:]')" || fail "mcopy $f failed"
  done
}

# start_journey ARGS...: starts the program (pointer parked off the window), puts the window at
# (OX, OY) and waits until it shows the skin there.
start_journey() {
  xdotool mousemove --sync 1000 700
  start_program --speed 0 --print-window-id "$@"
  xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(window_position)" = "$OX $OY" ] && return 0
    sleep 0.1
  done
  fail "the window did not move to ($OX, $OY): $(window_position)"
}

# point_at X Y: the pointer to client pixel (X, Y) of the window at (OX, OY).
point_at() {
  xdotool mousemove --sync $((OX + $1)) $((OY + $2))
}

# click_at X Y: a left click at client pixel (X, Y).
click_at() {
  point_at "$1" "$2"
  xdotool click 1
}

# shot NAME: a screenshot of the whole screen as $WORK/NAME.png.
shot() {
  import -window root "$WORK/$1.png"
}

# region_of NAME L,T,R,B: prints a digest of a client rectangle of screenshot NAME.
region_of() {
  python3 "$PIXELS" digest "$WORK/$1.png" "$OX" "$OY" "$2"
}

# press_go TAB-Y: rests the pointer on GO until it shows the open GO of the mode whose tab is at
# TAB-Y (as the headless program draws it), keeps the digest of its caption as GO_IDLE (what it
# shows again once the operation has ended), then clicks it. A click on a GO that has not yet
# opened would do nothing.
GO_IDLE=
press_go() {
  local tab_y=$1
  printf '%s\n' "click $TAB_X $tab_y" "move $GO_X $GO_Y" "wait 1500" \
    "screenshot $WORK/go-reference.png" >"$WORK/go-reference.script"
  "$SECTORIX" --demo --script "$WORK/go-reference.script" >"$WORK/go-reference.out" 2>&1 ||
    fail "the headless run for the open GO failed: $(cat "$WORK/go-reference.out")"
  local open
  open=$(python3 "$PIXELS" digest "$WORK/go-reference.png" 0 0 "$GO_BUTTON")
  point_at "$GO_X" "$GO_Y"
  sleep "$GO_REST_S"
  wait_until go-open 10 idle "$GO_BUTTON" "$open" /dev/null
  GO_IDLE=$(region_of go-open "$GO_CAPTION")
  xdotool click 1
}

# wait_until NAME SECONDS CHECK-ARGS...: screenshots as NAME until `journey_pixels.py CHECK-ARGS`
# (with the screenshot, OX and OY put after the check's name) succeeds.
wait_until() {
  local name=$1 limit=$2 check=$3 i
  shift 3
  for ((i = 0; i < limit * 5; i++)); do
    shot "$name"
    if python3 "$PIXELS" "$check" "$WORK/$name.png" "$OX" "$OY" "$@" >"$WORK/$name.diff" 2>&1; then
      return 0
    fi
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for $name"
    sleep 0.2
  done
  cat "$WORK/$name.diff" >&2
  fail "screenshot $name: no match within $limit s"
}

# wait_operation_end NAME SECONDS POINTS-FILE: after press_go, waits until the GO caption shows
# its idle look again and the points of POINTS-FILE (journey_pixels.py points, client pixels)
# match, both on the same screenshot. The points show that the operation got to its end, so a
# screenshot taken before the click has reached the program cannot pass.
wait_operation_end() {
  wait_until "$1" "$2" idle "$GO_CAPTION" "$GO_IDLE" "$3"
}

# close_journey: clicks CLOSE and expects exit 0 and the dump written.
close_journey() {
  click_at "$CLOSE_X" "$CLOSE_Y"
  expect_exit 0
}

# Map cells of the full view: the 6 x 6 cell of track T, head H, sector S has its top-left
# corner at (7T + 7, 130H + 7S + 10); its border shows the sector's test state.
CELL_SIZE=6
OUTLINE_NOT_TESTED=040204
OUTLINE_GOOD=545654
OUTLINE_BAD=fcfafc
# The inner square (from 2 pixels in) shows the sector's area.
AREA_USED=040204
AREA_FREE=043634

# cell_box N COLOUR: a `box` points line for the outline of sector N (numbered from 1).
cell_box() {
  local n=$1 colour=$2
  local t=$(((n - 1) / 36)) h=$((((n - 1) / 18) % 2)) s=$(((n - 1) % 18 + 1))
  echo "box $((7 * t + 7)) $((130 * h + 7 * s + 10)) $CELL_SIZE $colour sector $n"
}

# cell_area N COLOUR: a points line for the inner square of sector N's cell.
cell_area() {
  local n=$1 colour=$2
  local t=$(((n - 1) / 36)) h=$((((n - 1) / 18) % 2)) s=$(((n - 1) % 18 + 1))
  echo "$((7 * t + 9)) $((130 * h + 7 * s + 12)) $colour area of sector $n"
}

# pattern_file FILE BYTES: a file of BYTES bytes of a fixed pattern that differs from sector to
# sector, so a sector written to the wrong place shows.
pattern_file() {
  python3 -c 'import sys; n = int(sys.argv[2]); open(sys.argv[1], "wb").write(bytes((i * 7 + i // 512) % 251 for i in range(n)))' "$1" "$2"
}

# points_file NAME LINES...: the points lines as $WORK/NAME.points (read again on every try).
points_file() {
  local name=$1
  shift
  printf '%s\n' "$@" >"$WORK/$name.points"
  echo "$WORK/$name.points"
}
