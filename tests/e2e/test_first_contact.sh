#!/bin/bash
# First contact in the window. On the slowest simulated drive (--speed 0.01, a revolution takes
# 20 s) a running SCAN is inside the drive's wait nearly all the time: the close button and
# SIGTERM are still answered within a few seconds; at --speed 20 a scan takes a twentieth of the
# real drive's time. A start-up refusal of a --sim image (no such file) with standard error
# going to a file shows a message box, and the program ends when it is closed. (A DRIVE that
# cannot be opened asks for an image or the demo instead: test_desktop_start.sh.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

# answered_within SECONDS WHAT: the program ends with exit 0 within SECONDS.
answered_within() {
  local limit=$1 what=$2 i
  for ((i = 0; i < limit * 20; i++)); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$PROGRAM_PID" 2>/dev/null && fail "$what was not answered within $limit s"
  expect_exit 0
}

# 1. The close button during a scan at --speed 0.01.
start_journey --demo --speed 0.01
press_go "$TAB_SCAN_Y"
sleep 1.5
click_at "$CLOSE_X" "$CLOSE_Y"
answered_within 5 "the close button"

# 2. SIGTERM during a scan at --speed 0.01.
start_journey --demo --speed 0.01
press_go "$TAB_SCAN_Y"
sleep 1.5
kill -TERM "$PROGRAM_PID"
answered_within 5 "SIGTERM"

# 3. At --speed 20 the drive runs twenty times faster than a real one: the demo disk's SCAN, some
# 52 s of drive time, has ended well within 10 s (at a twentieth of the speed it would not).
start_journey --demo --speed 20 --dump "$WORK/fast.txt"
press_go "$TAB_SCAN_Y"
sleep 10
click_at "$CLOSE_X" "$CLOSE_Y"
expect_exit 0
ending=$(python3 "$DUMP" field "$WORK/fast.txt" LastEnding)
[ "$ending" = done ] || fail "the scan at --speed 20 had not ended after 10 s: $ending"

# 4. A refusal at start-up, with standard error not a terminal: a message box says it too.
: >"$WORK/out"
: >"$WORK/err"
"$SECTORIX" --sim "$WORK/no-such-disk.img" >>"$WORK/out" 2>>"$WORK/err" &
PROGRAM_PID=$!
box=$(wait_for_window '^Error$')
grep -q "cannot open $WORK/no-such-disk.img" "$WORK/err" || fail "the refusal is not on stderr"
# The box may still be settling (mapped, focused) when first found: answer until it is gone.
for ((i = 0; i < 10; i++)); do
  kill -0 "$PROGRAM_PID" 2>/dev/null || break
  box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1 || true)
  if [ -n "$box" ]; then
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
  fi
  sleep 0.5
done
expect_exit 2
echo "PASS"
