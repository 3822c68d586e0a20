#!/bin/bash
# Journey: EDIT's arrow keys at the drive's real pace (--speed 1), where each transfer blocks the
# window for a fifth of a second. A key pressed and released during a transfer moves the cursor
# as soon as that transfer ends: the next read is of the new place. A key held for a second,
# while X sends its auto-repeats, is still one press and one release: one step.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

TRACE="$WORK/trace.txt"
start_journey --demo --speed 1 --trace "$TRACE" --dump "$WORK/dump.txt"
click_at "$TAB_X" "$TAB_EDIT_Y"
press_go "$TAB_EDIT_Y"

# reads_of TRACK FROM-LINE: how many reads of the whole first side of TRACK the trace has after
# line FROM-LINE.
reads_of() {
  tail -n +"$(($2 + 1))" "$TRACE" | awk -v t="$1" '$2 == "02" && $3 == 18 && $4 == t && $5 == 0' | wc -l
}
# wait_reads TRACK FROM-LINE: waits until the trace has a read of TRACK after FROM-LINE.
wait_reads() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(reads_of "$1" "$2")" -gt 0 ] && return 0
    sleep 0.1
  done
  fail "no read of track $1 after trace line $2: $(tail -n 5 "$TRACE")"
}
# now_ms: the monotonic clock the program's ticks (and so the trace) count, in ms.
now_ms() { python3 -c 'import time; print(int(time.monotonic() * 1000))'; }

wait_reads 0 0
focus_window
sleep 1 # a few reads more, to know their pace
# A tap, most likely in the middle of a transfer.
from=$(wc -l <"$TRACE")
sent=$(now_ms)
xdotool key Left
wait_reads 79 "$from"
first_new=$(tail -n +"$((from + 1))" "$TRACE" | awk '$2 == "02" && $4 == 79 { print $1; exit }')
# The reads' own pace, from the last two before the key.
pace=$(head -n "$from" "$TRACE" | awk '$2 == "02" && $3 == 18 { t[n++] = $1 } END { print t[n - 1] - t[n - 2] }')
latency=$((first_new - sent))
echo "key to the first read of the new place: $latency ms, reads $pace ms apart" >&2
# The transfer running when the key came must end first; nothing more may come before the move.
[ $((latency * 2)) -le $((pace * 3)) ] || fail "the cursor moved $latency ms after the key; a transfer takes $pace ms"

# Held for a second: one step, from track 79 to 78.
from=$(wc -l <"$TRACE")
xdotool keydown Left
sleep 1.2
xdotool keyup Left
wait_reads 78 "$from"
sleep 1
[ "$(reads_of 77 "$from")" -eq 0 ] || fail "a held key moved the cursor more than once"

point_at "$GO_X" "$GO_Y"
xdotool click 1
sleep 0.5
close_journey
got=$(python3 "$DUMP" field "$WORK/dump.txt" EditTrack)
[ "$got" = 78 ] || fail "EditTrack $got, expected 78"
echo "PASS"
