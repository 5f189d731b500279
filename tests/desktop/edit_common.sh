# What the desktop editing tests share: the virtual X session around the
# fixture (edit_fixture), its state file, the checks and their summary, X
# input and pixel readings. Sourced by edit_test.sh and the other
# edit_*_test.sh scripts, each with the fixture's path as $1 and its own
# time limit in $edit_seconds (default 280).
#
# A script sets `scenario`, runs `start_fixture [OPTIONS]`, drives it with
# the helpers below, calls `check DESCRIPTION COMMAND...` and `stop_fixture`,
# and ends with `edit_summary`.

program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/x_session.sh"
x_require xvfb-run Xvfb xauth openbox setxkbmap xprop xdotool xwininfo xclip import convert
x_enter "${edit_seconds:-280}" 1024x768x24 "${BASH_SOURCE[1]}" "$program"
x_start
state=$scratch/state.txt
window=""

passed=0
failures=()
scenario=""
ok() {
  echo "ok: $scenario: $1"
  passed=$(( passed + 1 ))
}
bad() {
  local n=${#failures[@]}
  echo "FAILED: $scenario: $1"
  failures+=("$scenario: $1")
  shot "edit_failure_$(( n + 1 )).png"
  echo "--- state file"
  sed -n '1,/^--- text/p' "$state" 2>/dev/null | grep -v '^line:\|^cell \|^inner ' || true
  doc_text
  echo
}
# check DESCRIPTION COMMAND...: one check, passed when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}

# --- The fixture and its state file

# The text part of the state (the document as plain text).
doc_text() { sed -n '/^--- text$/,$p' "$state" 2>/dev/null | tail -n +2 | tr -d '\r'; }
# A field of the state's head ("editor", "caret", "steps", ...).
field() { sed -n '1,/^--- text$/p' "$state" 2>/dev/null | awk -v k="$1:" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }'; }
# "X Y W H" of a cell ("cell 0,1") or "ITEM X Y W H" of the first line of an item ("line 3").
rect_of() {
  case $1 in
  line\ *) sed -n '1,/^--- text$/p' "$state" | awk -v i="${1#line }" '$1 == "line:" && $2 == i { print $3, $4, $5, $6; exit }' ;;
  *) sed -n '1,/^--- text$/p' "$state" | awk -v k="${1%% *}" -v p="${1#* }:" '$1 == k && $2 == p { print $3, $4, $5, $6; exit }' ;;
  esac
}

# Whether each of the given texts is a line of the document's text (a
# cell's text is a line of its own there).
cells_hold() {
  local t c
  t=$(doc_text)
  for c in "$@"; do grep -qx -- "$c" <<<"$t" || return 1; done
}

# wait_until SECONDS COMMAND...: runs the command every tenth of a second
# until it succeeds (status 0) or the seconds have passed (status 1).
wait_until() {
  local limit=$1
  shift
  for _ in $(seq $(( limit * 10 ))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The state read into a word before grep (grep -q ending early would cut
# a pipe from the state's reader, which pipefail counts as a failure).
text_has() { grep -Eq -- "$1" <<<"$(doc_text)"; }
text_lacks() { [ -s "$state" ] && ! grep -Eq -- "$1" <<<"$(doc_text)"; }
field_is() { grep -Eq -- "$2" <<<"$(field "$1")"; }
# Waits up to $2 seconds (default 8) for the document's text to hold a line matching the ERE $1.
wait_text() { wait_until "${2:-8}" text_has "$1"; }
# Waits for the document's text to hold no line matching $1.
wait_no_text() { wait_until "${2:-8}" text_lacks "$1"; }
# Waits for a field of the state to match the ERE $2.
wait_field() { wait_until "${3:-8}" field_is "$1" "$2"; }

# table_rtf ROWS: RTF of a paragraph, a table of ROWS rows of three cells
# ("fR a", "fR b", "fR c"), each bordered by a black line on all sides, and
# a last paragraph (ROWS 0: an empty paragraph in the table's place, as a
# deletion of the table leaves it).
table_rtf() {
  local rows=$1 r c
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Antes de la tabla.\\par\n'
  if [ "$rows" -eq 0 ]; then printf '\\par\n'; fi
  for r in $(seq 0 $(( rows - 1 ))); do
    printf '\\trowd'
    for c in 1 2 3; do
      printf '\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx%d' $(( c * 2200 ))
    done
    printf '\\pard\\intbl f%d a\\cell f%d b\\cell f%d c\\cell\\row\n' "$r" "$r" "$r"
  done
  printf '\\pard Despu\\'"'"'e9s de la tabla.\\par}\n'
}

# Starts the fixture with the given options and waits for its window and state.
start_fixture() {
  rm -f "$state"
  "$program" "$state" "$@" >>"$scratch/fixture.log" 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "Edición en celdas" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && [ -s "$state" ] && grep -q '^cell 1,2:' "$state" && break
    sleep 0.1
  done
  if [ -z "$window" ] || [ ! -s "$state" ]; then
    bad "the fixture's window did not appear"
    return 1
  fi
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  # The first paint and the focus.
  sleep 0.5
  return 0
}

stop_fixture() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$program_pid" ] && wait "$program_pid" 2>/dev/null
  program_pid=""
}

click_screen() {
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep 0.3
}
# A click into a cell (R,C) near its right end: the caret goes to the end of its text.
click_cell() {
  local x y w h
  read -r x y w h <<<"$(rect_of "${2:-cell} $1")"
  [ -n "$h" ] || return 1
  click_screen $(( x + w - 10 )) $(( y + h / 2 ))
}
# A click into the first line of item $1, $2 pixels from its left.
click_line() {
  local x y w h
  read -r x y w h <<<"$(rect_of "line $1")"
  [ -n "$h" ] || return 1
  click_screen $(( x + $2 )) $(( y + h / 2 ))
}
type_text() {
  xdotool type --delay 60 "$1"
  sleep 0.2
}
key() {
  xdotool key "$@"
  sleep 0.3
}

# drag_cells FROM TO: the button pressed in cell FROM and released in cell TO, in six moves.
drag_cells() {
  local x y w h tx ty tw th i
  read -r x y w h <<<"$(rect_of "cell $1")"
  read -r tx ty tw th <<<"$(rect_of "cell $2")"
  xdotool mousemove $(( x + w / 2 )) $(( y + h / 2 ))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $(( x + w / 2 + (tx + tw / 2 - x - w / 2) * i / 6 )) $(( y + h / 2 + (ty + th / 2 - y - h / 2) * i / 6 ))
    sleep 0.15
  done
  xdotool mouseup 1
  sleep 0.4
}

# --- Pixels

# The number of dark pixels (less than half as bright as white) in a screen rectangle.
dark_pixels() {
  local x=$1 y=$2 w=$3 h=$4
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$scratch/crop.png" 2>/dev/null
  convert "$scratch/crop.png" -colorspace gray -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
# The share (0..1) of light (near white) pixels in a screen rectangle.
light_share() {
  local x=$1 y=$2 w=$3 h=$4
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$scratch/crop.png" 2>/dev/null
  convert "$scratch/crop.png" -colorspace gray -threshold 90% -format "%[fx:mean]" info:
}
# Whether two dark-pixel counts agree, within a caret's blinking (30 pixels) and 12%.
similar() {
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; m = (a > b ? a : b) * 0.12; if (m < 30) m = 30; exit !(d <= m) }'
}
# The dark pixels of a cell's rectangle, less a pixel of its border on each side.
cell_dark() {
  local x y w h
  read -r x y w h <<<"$(rect_of "${2:-cell} $1")"
  dark_pixels $(( x + 1 )) $(( y + 1 )) $(( w - 2 )) $(( h - 2 ))
}
# The cell's right strip, where a vertical scroll bar would stand: light?
no_bar_drawn() {
  local x y w h share
  read -r x y w h <<<"$(rect_of "cell $1")"
  share=$(light_share $(( x + w - 16 )) $(( y + 2 )) 14 $(( h - 4 )))
  awk -v s="$share" 'BEGIN { exit !(s >= 0.97) }'
}
# cell_top_is CELL OP Y: the cell's top on the screen compares with Y as
# test's OP asks; wait_cell_top waits up to 8 seconds for it.
cell_top_is() {
  local top
  read -r _ top _ _ <<<"$(rect_of "cell $1")"
  [ -n "$top" ] && [ "$top" "$2" "$3" ]
}
wait_cell_top() { wait_until 8 cell_top_is "$@"; }
# cell_shown R,C: the cell lies wholly inside the editor's client area.
cell_shown() {
  local x y w h vx vy vw vh
  read -r x y w h <<<"$(rect_of "cell $1")"
  read -r vx vy vw vh <<<"$(field view)"
  [ -n "$h" ] && [ -n "$vh" ] && [ "$y" -ge "$vy" ] && [ $(( y + h )) -le $(( vy + vh )) ]
}
# wait_cell_shown R,C: waits up to 8 seconds for that.
wait_cell_shown() {
  for _ in $(seq 80); do
    cell_shown "$1" && return 0
    sleep 0.1
  done
  return 1
}

# drag_word X Y TO_X TO_Y: a double click selects the word at (X, Y), and a
# drag with the button held takes it to (TO_X, TO_Y) in eight moves.
drag_word() {
  local x=$1 y=$2 tx=$3 ty=$4 i
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
  sleep 0.6
  xdotool mousedown 1
  sleep 0.3
  # Past the drag distance, then time for the program to begin its drag
  # (it begins from a posted message; a loaded machine is slow to take it).
  xdotool mousemove $(( x + (tx - x) / 4 )) $(( y + (ty - y) / 4 ))
  sleep 1.5
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(( x + (tx - x) * (i + 2) / 10 )) $(( y + (ty - y) * (i + 2) / 10 ))
    sleep 0.15
  done
  sleep 0.8
  xdotool mouseup 1
  sleep 0.5
}

# write_small_table FILE: RTF of a paragraph, a 3 x 3 table whose cells
# hold their names (A1 .. C3) and a paragraph after it.
write_small_table() {
  {
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Antes de la tabla.\\par\n'
    for r in 1 2 3; do
      printf '\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl A%d\\cell B%d\\cell C%d\\cell\\row\n' "$r" "$r" "$r"
    done
    printf '\\pard Despu\\'"'"'e9s de la tabla.\\par}\n'
  } >"$1"
}

# --- Colours on the screen

# The mean colour "R G B" (0..255) of a screen rectangle.
mean_rgb() {
  import -window root -crop "${3}x${4}+${1}+${2}" +repage "$scratch/crop.png" 2>/dev/null
  convert "$scratch/crop.png" -format "%[fx:round(255*mean.r)] %[fx:round(255*mean.g)] %[fx:round(255*mean.b)]" info:
}
# Whether two colours "R G B" agree within 24 on each channel.
same_rgb() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= 3; ++i) { d = x[i] - y[i]; if (d < 0) d = -d; if (d > 24 || x[i] == "") exit 1 }
    exit 0 }'
}
# The colour of cell R,C away from its text: a strip at its right end.
cell_rgb() {
  local x y w h
  read -r x y w h <<<"$(rect_of "cell $1")"
  mean_rgb $(( x + w - 14 )) $(( y + 3 )) 10 $(( h - 6 ))
}

steps_undo() { field steps | awk '{ print $1 }'; }

export HOME=$scratch QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0

# Prints the failed checks and the count; the status tells whether all passed.
edit_summary() {
  total=$(( passed + ${#failures[@]} ))
  echo
  if [ "${#failures[@]}" -gt 0 ]; then
    echo "failed checks:"
    for f in "${failures[@]}"; do echo "  $f"; done
    echo "--- fixture output"
    cat "$scratch/fixture.log" 2>/dev/null | tail -n 40 || true
  fi
  echo "edit test: $passed passed, ${#failures[@]} failed (of $total checks)"
  [ "${#failures[@]}" -eq 0 ]
}
