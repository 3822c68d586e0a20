#!/bin/bash
# The window test pattern with --scale 2: each surface pixel is a 2 x 2 block of screen pixels
# (nearest neighbour, no blending), the cut-out is scaled with it, and input coordinates are
# divided by 2 so the handler sees surface pixels.
source "$(dirname "$0")/lib.sh"

OX=100
OY=80
N=2

start_program --test-pattern --print-window-id --scale "$N"
# Centred in the screen as the program sees it (512 x 384 surface pixels), at twice that place.
[ "$(window_position)" = "212 184" ] || fail "window starts at $(window_position)"
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
geometry=$(xdotool getwindowgeometry --shell "$WINDOW_ID" | awk -F= '/^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print w, h}')
[ "$geometry" = "600 400" ] || fail "window is $geometry, expected 600 400"

# Surface pixel, expected colour, name; each is checked at all four screen pixels of its block.
POINTS=$(
  while read -r x y colour name; do
    [ -n "$x" ] || continue
    for d in "0 0" "1 0" "0 1" "1 1"; do
      read -r dx dy <<<"$d"
      echo "$((OX + N * x + dx)) $((OY + N * y + dy)) $colour $name (+$dx,+$dy)"
    done
  done <<EOF_POINTS
0 0 $DARK top-left corner
7 7 $DARK last pixel of the first cell
8 7 $LIGHT first pixel of the second cell
299 199 $LIGHT bottom-right corner
99 60 $LIGHT left of the cut-out
140 99 $LIGHT right of the cut-out
100 60 $WHITE cut-out, top-left
139 99 $WHITE cut-out, bottom-right
300 199 $WHITE outside, right
299 200 $WHITE outside, below
EOF_POINTS
)
screenshot_matches scaled "$POINTS"

# Screen offsets inside the window -> the surface pixel the handler gets.
for offset in "101 51" "100 50" "199 121" "240 160" "599 399"; do
  read -r x y <<<"$offset"
  xdotool mousemove --sync $((OX + x)) $((OY + y)) click 1
done
wait_for_line '^release 299 199$'

focus_window
xdotool key q
expect_exit 0
expect_output "window $WINDOW_ID
click 50 25
release 50 25
click 50 25
release 50 25
click 99 60
release 99 60
click 299 199
release 299 199
keydown 81
keyup 81"
echo "PASS"
