#!/bin/bash
# The window test pattern at scale 1: every surface pixel is one screen pixel, the cut-out in the
# window's shape shows the root window, and clicks reach the handler at the client pixel clicked
# (and not at all inside the cut-out). Q ends the program with exit 0.
source "$(dirname "$0")/lib.sh"

# Where the test puts the window (screen pixels).
OX=200
OY=150

# A desktop that asks for double size (environment and Xft.dpi): the program still shows one
# surface pixel per screen pixel.
export QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=2 QT_FONT_DPI=192 QT_ENABLE_HIGHDPI_SCALING=1
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"

start_program --test-pattern --print-window-id
# It starts centred on the 1024 x 768 screen.
[ "$(window_position)" = "362 284" ] || fail "window starts at $(window_position), not centred"
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
[ "$(window_position)" = "$OX $OY" ] || fail "window at $(window_position), expected $OX $OY"

# Client pixel, expected colour, name. The pattern is 8 x 8 cells starting dark at (0, 0); the
# cut-out is 40 x 40 at (100, 60).
POINTS=$(
  while read -r x y colour name; do
    [ -n "$x" ] && echo "$((OX + x)) $((OY + y)) $colour $name"
  done <<EOF_POINTS
0 0 $DARK top-left corner
7 7 $DARK last pixel of the first cell
8 0 $LIGHT second cell of the first row
0 8 $LIGHT first cell of the second row
8 8 $DARK diagonal cell
299 199 $LIGHT bottom-right corner
99 60 $LIGHT left of the cut-out
140 99 $LIGHT right of the cut-out
100 59 $LIGHT above the cut-out
139 100 $LIGHT below the cut-out
96 64 $DARK beside the cut-out's corner
144 100 $DARK below-right of the cut-out
100 60 $WHITE cut-out, top-left
139 99 $WHITE cut-out, bottom-right
120 80 $WHITE cut-out, centre
-1 -1 $WHITE outside, above-left
300 100 $WHITE outside, right
150 200 $WHITE outside, below
EOF_POINTS
)
screenshot_matches pattern "$POINTS"

# Clicks: inside, on the cut-out's edge, in the cut-out (goes to the root window), the far corner.
for point in "50 50" "99 60" "120 80" "299 199" "0 0"; do
  read -r x y <<<"$point"
  xdotool mousemove --sync $((OX + x)) $((OY + y)) click 1
done
wait_for_line '^release 0 0$'

focus_window
xdotool key q
expect_exit 0
expect_output "window $WINDOW_ID
click 50 50
release 50 50
click 99 60
release 99 60
click 299 199
release 299 199
click 0 0
release 0 0
keydown 81
keyup 81"
echo "PASS"
