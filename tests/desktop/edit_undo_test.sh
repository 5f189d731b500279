#!/usr/bin/env bash
# Undo and redo of a cell's typing once the caret has left the cell, under a
# real X server (see edit_common.sh), driven by X events only: the caret
# goes back into that cell, its editor opens there, the view shows it, and
# the next letter lands there, not at the document's start.
#
#   edit_undo_test.sh EDIT_FIXTURE
#
# Checked: letters typed in B1, a click into another cell and a letter
# there, Ctrl+Z twice, a letter; the same after a click out to the text;
# the same with a Ctrl+Y after the two Ctrl+Z; and in a table of 200 rows
# taller than the window, the typed cell near its end and the caret moved
# far above it, to the text before the table.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

# The document's first line is still the first paragraph's, as it was.
first_line_is() { [ "$(doc_text | head -n 1)" = "$1" ]; }
# The document holds one R only (its texts have none of their own).
one_r() { [ "$(doc_text | grep -o R | wc -l)" -eq 1 ]; }

# ZZ typed into B1, the caret taken elsewhere ($1: "cell", a click into C2
# and a Q there; "text", a click on the last paragraph and a Q there), two
# Ctrl+Z, a Ctrl+Y when $2 is "redo", then R.
leave_undo_type() {
  local leave=$1 redo=${2:-}
  scenario="a letter after undoing B1's typing, the caret gone to the $leave${redo:+, and a redo}"
  start_fixture || return
  local first
  first=$(doc_text | head -n 1)
  click_cell 0,1
  check "a click into B1 opens its editor" wait_field editor '^open 0,1$'
  type_text "ZZ"
  check "the letters reach B1" wait_text 'B1ZZ'
  if [ "$leave" = cell ]; then
    click_cell 1,2
    check "a click into C2 opens its editor" wait_field editor '^open 1,2$'
    type_text "Q"
    check "the letter reaches C2" wait_text 'C2Q'
  else
    click_line 3 30
    check "a click on the last paragraph closes B1's editor" wait_field editor '^closed$'
    type_text "Q"
    check "the letter reaches the paragraph" wait_text 'Q'
  fi
  key ctrl+z
  key ctrl+z
  check "two Ctrl+Z take the Q back" wait_no_text 'Q'
  if [ -n "$redo" ]; then
    check "... and B1's letters" wait_no_text 'B1Z'
    key ctrl+y
    check "Ctrl+Y brings B1's letters again" wait_text 'B1ZZ'
    expect='B1ZZR'
  else
    check "... and B1's letters" wait_no_text 'B1Z'
    expect='B1R'
  fi
  check "the caret is in B1: its editor is open" wait_field editor '^open 0,1$'
  type_text "R"
  check "the next letter lands in B1" wait_text "$expect"
  check "... and nowhere else" one_r
  check "the first paragraph is as it was" first_line_is "$first"
  sleep 0.3
  shot "edit_undo_${leave}${redo:+_redo}.png"
  stop_fixture
}
leave_undo_type cell
leave_undo_type text
leave_undo_type cell redo

# ---------------------------------------------------------------------------
scenario="a table of 200 rows, undo far below the caret"
rows=200
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Antes de la tabla.\\par\n'
  for r in $(seq 0 $(( rows - 1 ))); do
    printf '\\trowd\\cellx2200\\cellx4400\\cellx6600'
    printf '\\pard\\intbl f%d a\\cell f%d b\\cell f%d c\\cell\\row\n' "$r" "$r" "$r"
  done
  printf '\\pard Despu\\'"'"'e9s de la tabla.\\par}\n'
} >"$scratch/filas.rtf"
if start_fixture --rtf "$scratch/filas.rtf" --height 480; then
  check "the table is read with its rows" wait_text "f$(( rows - 1 )) c"
  # To the document's end: the last rows come into view.
  read -r _ _ lw _ <<<"$(rect_of "line 0")"
  click_line 0 $(( lw + 20 ))
  key ctrl+End
  last=$(( rows - 3 ))
  check "Ctrl+End shows row $last" wait_cell_shown "$last,1"
  click_cell "$last,1"
  check "a click into its middle cell opens the editor" wait_field editor "^open $last,1\$"
  type_text "ZZ"
  check "the letters reach the cell" wait_text "f$last bZZ"
  # The wheel back to the top, over the text right of the table.
  read -r vx vy vw vh <<<"$(field view)"
  xdotool mousemove $(( vx + vw - 30 )) $(( vy + vh / 2 ))
  sleep 0.2
  for _ in $(seq 12); do
    xdotool click --repeat 20 --delay 15 4
    sleep 0.2
    cell_shown 0,0 && break
  done
  check "the wheel takes the view to the table's start" wait_cell_shown 0,0
  click_line 0 20
  check "a click on the first paragraph closes the cell's editor" wait_field editor '^closed$'
  type_text "Q"
  check "the letter reaches the first paragraph" wait_text 'Q'
  key ctrl+z
  key ctrl+z
  check "two Ctrl+Z take both back" wait_no_text "Q|f$last bZ"
  check "the caret is in the cell: its editor is open" wait_field editor "^open $last,1\$"
  check "the view shows the cell" wait_cell_shown "$last,1"
  type_text "R"
  check "the next letter lands in the cell" wait_text "f$last bR"
  check "... and nowhere else" one_r
  check "the first paragraph is as it was" first_line_is "Antes de la tabla."
  sleep 0.3
  shot edit_undo_tall_table.png
  stop_fixture
fi

edit_summary
