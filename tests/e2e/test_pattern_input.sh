#!/bin/bash
# Input and services of the window platform, on the test pattern: a held key gives one press and
# one release, a right-button drag moves the window with the pointer (no window manager here, so
# the manual move), the 100 ms timer ticks in real time, message boxes and the text prompt
# return what was chosen, help opens the help page, a modal window blocks the other and gives
# the keyboard back when it closes, and SIGTERM ends the program with exit 0.
source "$(dirname "$0")/lib.sh"

OX=200
OY=150

# A stand-in for the desktop's file opener, so help can be checked without a browser.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<EOF_OPEN
#!/bin/sh
printf '%s\n' "\$@" >"$WORK/opened"
EOF_OPEN
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"
unset BROWSER XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

started_ms=$(date +%s%3N)
start_program --test-pattern --print-window-id
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
focus_window

# Held for longer than the X server's auto-repeat delay.
xdotool keydown a
sleep 1
xdotool keyup a
wait_for_line '^keyup 65$'
expect_output "window $WINDOW_ID
keydown 65
keyup 65"

# Right-button drag from client (50, 50) by (+100, +60).
xdotool mousemove --sync $((OX + 50)) $((OY + 50)) mousedown 3
wait_for_line '^move 50 50$'
xdotool mousemove --sync $((OX + 150)) $((OY + 110))
xdotool mouseup 3
for ((i = 0; i < 100; i++)); do
  [ "$(window_position)" = "$((OX + 100)) $((OY + 60))" ] && break
  sleep 0.05
done
[ "$(window_position)" = "$((OX + 100)) $((OY + 60))" ] || fail "window at $(window_position) after the drag"
# The release that ends the move reaches the handler, at the same client pixel.
wait_for_line '^release 50 50$'
OX=$((OX + 100))
OY=$((OY + 60))
xdotool mousemove --sync $((OX + 10)) $((OY + 20)) click 1
wait_for_line '^release 10 20$'
screenshot_matches moved "$OX $OY $DARK top-left corner after the move
$((OX + 120)) $((OY + 80)) $WHITE cut-out after the move"

# Timer: one tick per 100 ms since the start, never more; fewer only when the machine is slow
# (the program may run under sanitizers next to other tests).
sleep 1
focus_window
xdotool key k
wait_for_line '^ticks '
elapsed_ms=$(($(date +%s%3N) - started_ms))
ticks=$(awk '/^ticks / {print $2}' "$WORK/out")
[ "$ticks" -le $((elapsed_ms / 100)) ] || fail "$ticks timer ticks in $elapsed_ms ms: too many"
[ "$ticks" -ge $((elapsed_ms / 300)) ] || fail "$ticks timer ticks in $elapsed_ms ms: too few"

# Message box: Return takes the default (first) button; Esc does not close an
# Abort/Retry/Ignore box; Tab then Space takes the next button.
focus_window
xdotool key m
box=$(wait_for_window '^Error$')
focus_window "$box"
xdotool key Return
wait_for_line '^message -> Abort$'
focus_window
xdotool key m
wait_for_line '^keyup 77$'
box=$(wait_for_window '^Error$')
focus_window "$box"
xdotool key Escape
sleep 0.5
grep -c '^message ->' "$WORK/out" | grep -qx 1 || fail "Esc answered an Abort/Retry/Ignore box"
xdotool key Tab space
wait_for_line '^message -> Retry$'

# Text prompt: the initial text comes selected, so typing replaces it; OK, then Cancel.
focus_window
xdotool key t
prompt=$(wait_for_window '^Sectorix$')
focus_window "$prompt"
xdotool type --delay 30 'new name.sav'
xdotool key Return
wait_for_line '^input -> "new name.sav"$'
focus_window
xdotool key t
wait_for_line '^keyup 84$'
sleep 0.3
prompt=$(wait_for_window '^Sectorix$')
focus_window "$prompt"
xdotool key Escape
wait_for_line '^input -> cancel$'

# Help: the page in the source tree when it is there, otherwise the message that it is missing.
focus_window
xdotool key h
page="${SECTORIX_SOURCE_DIR:-$E2E_DIR/../..}/docs/help/index.html"
if [ -f "$page" ]; then
  wait_for_line '^help$'
  for ((i = 0; i < 100; i++)); do
    [ -s "$WORK/opened" ] && break
    sleep 0.05
  done
  want="file://$(realpath "$page")"
  [ "$(cat "$WORK/opened" 2>/dev/null)" = "$want" ] || fail "help opened '$(cat "$WORK/opened" 2>/dev/null)', expected $want"
else
  box=$(wait_for_window '^Error$')
  focus_window "$box"
  xdotool key Return
  wait_for_line '^help$'
  [ ! -e "$WORK/opened" ] || fail "help opened something although there is no help page"
fi

# A modal window over the pattern: it shows at its place, the pattern takes no clicks while it
# runs, a click on it ends it, and then the keyboard is the pattern's again without any help.
MODAL=c03030
focus_window
xdotool key w
wait_for_line '^modal open$'
wait_for_window '^Sectorix test modal$' >/dev/null
screenshot_matches modal "$((OX + 20)) $((OY + 20)) $MODAL modal, top-left
$((OX + 79)) $((OY + 59)) $MODAL modal, bottom-right
$((OX + 80)) $((OY + 60)) $LIGHT pattern beside the modal window"
xdotool mousemove --sync $((OX + 200)) $((OY + 150)) click 1
xdotool mousemove --sync $((OX + 30)) $((OY + 30)) click 1
wait_for_line '^modal closed$'
grep -q '^click 200 150$' "$WORK/out" && fail "the pattern took a click while the modal window ran"
xdotool key k
wait_for_count '^keyup 75$' 2 5

kill -TERM "$PROGRAM_PID"
expect_exit 0
echo "PASS"
