# Helpers for the end-to-end tests; sourced by tests/e2e/test_*.sh, which run-under-xvfb starts
# with the program's path as $1. Every wait has a limit, so a test fails instead of hanging.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SECTORIX=${1:?usage: $0 PATH-TO-SECTORIX}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sectorix-e2e.XXXXXX")
PROGRAM_PID=
WINDOW_ID=

# Colours of the window test pattern and of the server's root window.
DARK=204080
LIGHT=e0c010
WHITE=ffffff

cleanup() {
  local status=$?
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  fi
  if [ "$status" -eq 0 ]; then
    rm -rf "$WORK"
  else
    echo "e2e: files of the failed run kept in $WORK" >&2
  fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$WORK/out" ]; then
    echo "--- program stdout" >&2
    cat "$WORK/out" >&2
  fi
  if [ -f "$WORK/err" ]; then
    echo "--- program stderr (last lines)" >&2
    tail -n 40 "$WORK/err" >&2
  fi
  exit 1
}

# start_program ARGS...: starts the program in the background, output in $WORK/out and
# $WORK/err, and waits for its `window ID` line (needs --print-window-id among ARGS).
start_program() {
  # Emptied here, not by the background start: a second run must never find the first run's
  # window line while its own start has not yet truncated the file.
  : >"$WORK/out"
  : >"$WORK/err"
  "$SECTORIX" "$@" >>"$WORK/out" 2>>"$WORK/err" &
  PROGRAM_PID=$!
  wait_for_line '^window [0-9][0-9]*$' 30
  WINDOW_ID=$(awk '/^window [0-9]+$/ {print $2; exit}' "$WORK/out")
}

# wait_for_line REGEX [SECONDS]: waits until a line of the program's stdout matches.
wait_for_line() {
  local regex=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    grep -q -- "$regex" "$WORK/out" 2>/dev/null && return 0
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for '$regex'"
    sleep 0.05
  done
  fail "no line matching '$regex' within $limit s"
}

# wait_for_count REGEX N [SECONDS]: waits until N lines of the program's stdout match.
wait_for_count() {
  local regex=$1 want=$2 limit=${3:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(grep -c -- "$regex" "$WORK/out" 2>/dev/null)" -ge "$want" ] && return 0
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while waiting for '$regex'"
    sleep 0.05
  done
  fail "fewer than $want lines matching '$regex' within $limit s"
}

# line_count: number of lines the program has printed so far.
line_count() {
  wc -l <"$WORK/out"
}

# wait_for_lines N [SECONDS]: waits until the program has printed N lines.
wait_for_lines() {
  local want=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(line_count)" -ge "$want" ] && return 0
    sleep 0.05
  done
  fail "fewer than $want lines within $limit s"
}

# expect_output TEXT: the program's whole stdout so far is exactly TEXT.
expect_output() {
  local want=$1
  local got
  got=$(cat "$WORK/out")
  [ "$got" = "$want" ] || fail "stdout differs; expected:
$want"
}

# screenshot_matches NAME POINTS: takes screenshots of the whole screen (the root window with
# every window as shaped) until the named points match, for at most 5 s. POINTS as for
# check_pixels.py; the last screenshot is kept as $WORK/NAME.png.
screenshot_matches() {
  local name=$1 points=$2 i
  for ((i = 0; i < 25; i++)); do
    import -window root "$WORK/$name.png"
    if python3 "$E2E_DIR/check_pixels.py" "$WORK/$name.png" <<<"$points" >"$WORK/$name.diff"; then
      return 0
    fi
    sleep 0.2
  done
  cat "$WORK/$name.diff" >&2
  fail "screenshot $name does not show the expected pixels"
}

# window_position: "X Y" of the program's window on the screen.
window_position() {
  xdotool getwindowgeometry --shell "$WINDOW_ID" | awk -F= '/^X=/ {x=$2} /^Y=/ {y=$2} END {print x, y}'
}

# focus_window [ID]: gives the keyboard focus to a window (default: the program's).
focus_window() {
  xdotool windowfocus --sync "${1:-$WINDOW_ID}"
}

# wait_for_window TITLE-REGEX: prints the id of the first window whose title matches.
wait_for_window() {
  local regex=$1 i id
  for ((i = 0; i < 200; i++)); do
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  fail "no window titled '$regex' appeared"
}

# expect_exit CODE: waits (at most 20 s) for the program to end and checks its exit code.
expect_exit() {
  local want=$1 i code
  for ((i = 0; i < 400; i++)); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$PROGRAM_PID" 2>/dev/null && fail "the program did not end"
  code=0
  wait "$PROGRAM_PID" || code=$?
  PROGRAM_PID=
  [ "$code" -eq "$want" ] || fail "exit code $code, expected $want"
}
