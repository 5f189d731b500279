# What the desktop tests share: the X tools they need, the virtual display
# they run in, its keyboard and window manager, screenshots and waits for
# windows. Sourced by each test script first thing.

# Where screenshots go.
out=${QUORVA_TEST_OUT:-$PWD}
mkdir -p "$out"

# x_require TOOL...: ends the test as skipped (77) when a tool is missing.
x_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# x_enter SECONDS SCREEN SCRIPT ARGS...: outside the virtual display, runs
# SCRIPT again inside a new one (this shell is replaced), ended after SECONDS.
x_enter() {
  local limit=$1 screen=$2
  shift 2
  [ "${QUORVA_DESKTOP_INNER:-}" = 1 ] && return 0
  export QUORVA_DESKTOP_INNER=1
  exec timeout --kill-after=10 "$limit" xvfb-run -a -s "-screen 0 $screen -nolisten tcp" bash "$@"
}

# x_start: inside the display, a scratch folder removed at the end, the
# Spanish keyboard, then the window manager, waited for until it manages
# windows. The keyboard goes first: a keyboard change while the window
# manager connects may leave it without a display.
x_start() {
  scratch=$(mktemp -d)
  program_pid=""
  wm_pid=""
  trap x_cleanup EXIT
  setxkbmap es
  local attempt
  for attempt in 1 2 3; do
    openbox >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        return 0
      fi
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null || true
    echo "the window manager did not start (attempt $attempt)"
  done
  echo "FAILED: no window manager"
  cat "$scratch/openbox.log"
  exit 1
}

x_cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  rm -rf "$scratch"
}

shot() { import -window root "$out/$1" 2>/dev/null || true; }

# x_fail SHOT MESSAGE: the test fails with a screenshot and the logs.
x_fail() {
  local picture=$1
  shift
  echo "FAILED: $*"
  shot "$picture"
  echo "--- program output"
  cat "$scratch/program.log" 2>/dev/null || true
  echo "--- window manager output"
  cat "$scratch/openbox.log" 2>/dev/null || true
  exit 1
}

# Waits up to $2 seconds (default 15) for a window whose title matches $1;
# prints its id.
wait_window() {
  local name=$1 limit=${2:-15} id
  for _ in $(seq $(( limit * 10 ))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds (default 15) until no window's title matches $1.
wait_gone() {
  local name=$1 limit=${2:-15}
  for _ in $(seq $(( limit * 10 ))); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds (default 15) until the window with the keyboard
# focus has a title matching $1 (keys sent before would go elsewhere).
wait_focus() {
  local name=$1 limit=${2:-15}
  for _ in $(seq $(( limit * 10 ))); do
    xdotool getwindowfocus getwindowname 2>/dev/null | grep -Eq -- "$name" && return 0
    sleep 0.1
  done
  return 1
}
