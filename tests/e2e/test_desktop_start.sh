#!/bin/bash
# Started from the desktop (standard error to a file) on a drive that cannot be opened, the
# program asks through the window system's dialogs: "Open image…" (the file chooser; a file it
# refuses is shown and the choice comes again, a cancelled chooser brings the choice back),
# "Demo", or "Quit" (exit 2). The window that opens works on what was chosen, a raw image or a
# saved image of the same disk alike: its dump's map equals a headless run's on that disk. From a
# terminal nothing is asked.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/journey_lib.sh"

CHOICE='^Sectorix$'        # the choice box (the main window's title is " Sectorix")
CHOOSER='^Open a disk image$'
MISSING="$WORK/no-drive"

# dialog_after OLD-ID TITLE-REGEX: waits (at most 20 s) for a shown window of that title other
# than OLD-ID, gives it the focus and prints its id.
dialog_after() {
  local old=$1 regex=$2 i id
  for ((i = 0; i < 400; i++)); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for '$regex'"
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | grep -vx "$old" | head -n 1 || true)
    if [ -n "$id" ]; then
      sleep 0.2
      xdotool windowfocus --sync "$id" 2>/dev/null || true
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  fail "no window titled '$regex' appeared"
}

# exists ID: the window has not been destroyed (a dialog's window goes with the dialog; while it
# settles it may be unmapped for a moment).
exists() {
  xwininfo -id "$1" >/dev/null 2>&1
}

# answer ID KEYS...: sends KEYS to the dialog until its window is gone (at most 10 tries a
# second apart): a dialog found while it is still settling may miss the first ones.
answer() {
  local id=$1 i j
  shift
  for ((i = 0; i < 10; i++)); do
    xdotool key --window "$id" "$@" 2>/dev/null || true
    for ((j = 0; j < 10; j++)); do
      exists "$id" || return 0
      sleep 0.1
    done
  done
  fail "the dialog $id did not take $*"
}

# choose_file ID PATH: types PATH into the file chooser's name field (real key presses into the
# focused dialog, so its completer's popup takes them as it takes a user's) and accepts it; Return
# again when the first one only closed the completer, the field typed again (emptied first)
# while the chooser stays.
choose_file() {
  local id=$1 path=$2 i j
  for ((i = 0; i < 3; i++)); do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key ctrl+a BackSpace
    xdotool type --delay 10 "$path"
    sleep 0.3
    for ((j = 0; j < 30; j++)); do
      ((j % 10 == 0)) && xdotool key Return
      exists "$id" || return 0
      sleep 0.1
    done
  done
  fail "the file chooser did not take $path"
}

# start_from_desktop ARGS...: the program on a missing DRIVE, stdout and stderr to files, every
# device request traced.
start_from_desktop() {
  : >"$WORK/out"
  : >"$WORK/err"
  : >"$WORK/trace"
  "$SECTORIX" --speed 0 --print-window-id --trace "$WORK/trace" --dump "$WORK/window.dump" \
    "$@" "$MISSING" >>"$WORK/out" 2>>"$WORK/err" &
  PROGRAM_PID=$!
}

# The disk button (CLICK TO CHANGE/REFRESH DISK) in client pixels: it reads the disk's FAT
# into the map.
DISK_X=240
DISK_Y=296

# headless_read NAME ARGS...: the disk button pressed in a headless run on ARGS' disk; leaves its
# dump and trace as $WORK/NAME.dump and $WORK/NAME.trace.
headless_read() {
  local name=$1
  shift
  printf '%s\n' "click $DISK_X $DISK_Y" "wait 2000" >"$WORK/read.script"
  "$SECTORIX" "$@" --script "$WORK/read.script" --trace "$WORK/$name.trace" \
    --dump "$WORK/$name.dump" >/dev/null 2>&1 || fail "the headless run on $* failed"
}

# map_of DUMP: the dump's sector map fields.
map_of() {
  grep -E '^(SectorArea|SectorFat) ' "$1"
}

# window_reads NAME: once the window is up, presses its disk button, waits for as many device
# requests as the headless run NAME made, closes the window (exit 0) and checks that its map is
# that run's: the window works on that run's disk.
window_reads() {
  wait_for_line '^window [0-9][0-9]*$' 30
  WINDOW_ID=$(awk '/^window [0-9]+$/ {print $2; exit}' "$WORK/out")
  xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
  local i
  for ((i = 0; i < 50; i++)); do
    [ "$(window_position)" = "$OX $OY" ] && break
    sleep 0.1
  done
  local want
  want=$(wc -l <"$WORK/$1.trace")
  click_at "$DISK_X" "$DISK_Y"
  for ((i = 0; i < 200; i++)); do
    [ "$(wc -l <"$WORK/trace")" -ge "$want" ] && break
    sleep 0.05
  done
  sleep 0.3
  kill -TERM "$PROGRAM_PID"
  expect_exit 0
  [ -s "$WORK/window.dump" ] || fail "no dump written"
  [ "$(map_of "$WORK/window.dump")" = "$(map_of "$WORK/$1.dump")" ] ||
    fail "the window did not open the disk of the $1 run"
}

printf 'a file of the demo\n' >"$WORK/note.txt"
fat_image "$WORK/disk.img" "$WORK/note.txt"
head -c 1000 /dev/zero >"$WORK/small.img"
# What the window must show on each disk (read before it locks the image); the check can tell
# the two disks apart.
headless_read image "$WORK/disk.img"
headless_read demo --demo
[ "$(map_of "$WORK/image.dump")" != "$(map_of "$WORK/demo.dump")" ] ||
  fail "the image's map is the demo's"

# 1. Demo.
start_from_desktop
box=$(dialog_after none "$CHOICE")
grep -q "cannot open $MISSING" "$WORK/err" || fail "the refusal is not on stderr"
answer "$box" alt+d
window_reads demo

# 2. Open image…: the chooser cancelled, a file of the wrong size refused, then an image.
start_from_desktop
box=$(dialog_after none "$CHOICE")
answer "$box" alt+o
chooser=$(dialog_after none "$CHOOSER")
answer "$chooser" Escape
box=$(dialog_after "$box" "$CHOICE")
answer "$box" alt+o
chooser=$(dialog_after "$chooser" "$CHOOSER")
choose_file "$chooser" "$WORK/small.img"
error=$(dialog_after none '^Error$')
grep -q "small.img is 1000 bytes" "$WORK/err" || fail "the wrong size is not refused"
answer "$error" Return
box=$(dialog_after "$box" "$CHOICE")
answer "$box" alt+o
chooser=$(dialog_after "$chooser" "$CHOOSER")
choose_file "$chooser" "$WORK/disk.img"
window_reads image

# 3. Open image…: a saved image (its 31-byte header, then the disk) opens as the disk it holds,
# and a window that only reads leaves the file as it was.
{
  printf 'SCTRX-Saved Disk Image        \032'
  cat "$WORK/disk.img"
} >"$WORK/disk.sav"
cp "$WORK/disk.sav" "$WORK/disk.sav.before"
start_from_desktop
box=$(dialog_after none "$CHOICE")
answer "$box" alt+o
chooser=$(dialog_after none "$CHOOSER")
choose_file "$chooser" "$WORK/disk.sav"
window_reads image
cmp -s "$WORK/disk.sav" "$WORK/disk.sav.before" || fail "reading the saved image changed it"

# 4. Quit, and Esc: exit 2, no window.
for answer in alt+q Escape; do
  start_from_desktop
  box=$(dialog_after none "$CHOICE")
  answer "$box" "$answer"
  expect_exit 2
  grep -q '^window' "$WORK/out" && fail "$answer opened the window"
done

# 5. From a terminal (standard error one, under script(1)): the refusal only, exit 2.
if command -v script >/dev/null; then
  code=0
  script -qec "'$SECTORIX' '$MISSING'" /dev/null >"$WORK/tty.out" 2>&1 || code=$?
  [ "$code" -eq 2 ] || fail "from a terminal: exit $code, expected 2"
  grep -q "cannot open $MISSING" "$WORK/tty.out" || fail "from a terminal: no refusal"
fi
echo "PASS"
