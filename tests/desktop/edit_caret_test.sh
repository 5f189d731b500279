#!/usr/bin/env bash
# Where the caret and the view go under a real X server (see
# edit_common.sh), driven by X events only: after a right click while a
# cell's editor is open, after a Ctrl+Y or a Ctrl+Z with nothing left to
# take back in a cell, and after Ctrl+Z brings back a deleted table taller
# than the window.
#
#   edit_caret_test.sh EDIT_FIXTURE
#
# Checked: a right click on the text below the table with B2's editor open,
# Escape and a letter (the letter lands at the press point, not at the
# document's start); a right click into C1 with B2's editor open (the
# letter lands in C1); the same right click on the text below a table of
# 200 rows scrolled to its end (the view stays); a letter in B2 after two
# Ctrl+Z and one Ctrl+Y too many, or one Ctrl+Z too many (it lands in B2);
# Ctrl+Z, Ctrl+Y and Ctrl+Z again after two Backspaces deleted the table
# of 200 rows (the view shows the caret each time).
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

# The document's first line is still the first paragraph's, as it was.
first_line_is() { [ "$(doc_text | head -n 1)" = "$1" ]; }
# How often the letter $1 is in the document's text.
count_of() { doc_text | grep -ao -- "$1" | wc -l; }
# The letter $1 is in the text $2 times more than it was ($3 times).
count_is() { [ "$(count_of "$1")" -eq $(( $3 + $2 )) ]; }
# The last line of the text is $1 with the letter $2 put in somewhere.
last_line_holds() {
  local line
  line=$(doc_text | tail -n 1)
  [ "${line//$2/}" = "$1" ] && [ "$line" != "$1" ]
}
# The line holding $1 is $1 with the letter $2 put in somewhere.
line_holds() {
  local line
  line=$(doc_text | grep -aF -- "$2" | head -n 1)
  [ "${line//$2/}" = "$1" ]
}
# right_click X Y: the right button pressed and released at a screen point.
right_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 3
  sleep 0.4
}
# right_click_line ITEM DX: a right click on the first line of an item, DX pixels from its left.
right_click_line() {
  local x y w h
  read -r x y w h <<<"$(rect_of "line $1")"
  [ -n "$h" ] || return 1
  right_click $(( x + $2 )) $(( y + h / 2 ))
}
# The foot of the caret's item (the line of a text's caret; a table's last
# row for a caret beside a table) lies inside the editor's client area.
caret_shown() {
  local item x y w h vx vy vw vh
  item=$(field caret)
  item=${item%%,*}
  read -r x y w h <<<"$(rect_of "line $item")"
  read -r vx vy vw vh <<<"$(field view)"
  [ -n "$h" ] && [ -n "$vh" ] && [ $(( y + h )) -gt "$vy" ] && [ $(( y + h )) -le $(( vy + vh )) ]
}
wait_caret_shown() { wait_until 8 caret_shown; }
# The text after the table's last row: a line Q, then the last paragraph.
q_after_table() {
  [ "$(doc_text | grep -a -A3 -x 'f199 c' | grep -av '^$' | sed -n '2,3p' | cut -c1-5 | tr '\n' ' ')" = "Q Despu " ]
}

# ---------------------------------------------------------------------------
scenario="a right click on the text below with B2's editor open"
if start_fixture; then
  first=$(doc_text | head -n 1)
  last=$(doc_text | tail -n 1)
  click_cell 1,1
  check "a click into B2 opens its editor" wait_field editor '^open 1,1$'
  right_click_line 3 40
  check "the right click closes B2's editor" wait_field editor '^closed$'
  key Escape
  type_text "Q"
  check "the letter lands in the paragraph clicked" wait_until 8 last_line_holds "$last" Q
  check "... and nowhere else" count_is Q 1 0
  check "the first paragraph is as it was" first_line_is "$first"
  shot edit_caret_right_click_text.png
  stop_fixture
fi

scenario="a right click into C1 with B2's editor open"
if start_fixture; then
  first=$(doc_text | head -n 1)
  click_cell 1,1
  check "a click into B2 opens its editor" wait_field editor '^open 1,1$'
  read -r x y w h <<<"$(rect_of "cell 0,2")"
  right_click $(( x + w - 10 )) $(( y + h / 2 ))
  check "the right click opens C1's editor" wait_field editor '^open 0,2$'
  key Escape
  type_text "Q"
  check "the letter lands in C1, where the click was" wait_text '^C1Q$'
  check "... and nowhere else" count_is Q 1 0
  check "the first paragraph is as it was" first_line_is "$first"
  stop_fixture
fi

# ---------------------------------------------------------------------------
scenario="a table of 200 rows scrolled to its end, a right click below it"
table_rtf 200 >"$scratch/filas.rtf"
if start_fixture --rtf "$scratch/filas.rtf" --height 480; then
  check "the table is read with its rows" wait_text 'f199 c'
  # The wheel down to the table's end, over the text right of the table:
  # the caret stays at the document's start.
  read -r vx vy vw vh <<<"$(field view)"
  xdotool mousemove $(( vx + vw - 30 )) $(( vy + vh / 2 ))
  sleep 0.2
  for _ in $(seq 12); do
    xdotool click --repeat 20 --delay 15 5
    sleep 0.2
    cell_shown 199,1 && break
  done
  check "the wheel takes the view to the table's end" wait_cell_shown 199,1
  click_cell 197,1
  check "a click into a cell near the end opens its editor" wait_field editor '^open 197,1$'
  read -r _ top _ _ <<<"$(rect_of "cell 197,1")"
  right_click_line 2 40
  check "the right click closes the cell's editor" wait_field editor '^closed$'
  key Escape
  type_text "Q"
  check "the letter lands in the paragraph clicked" wait_until 8 line_holds "Despu"$'\xe9'"s de la tabla." Q
  check "... and nowhere else" count_is Q 1 0
  check "the first paragraph is as it was" first_line_is "Antes de la tabla."
  check "the view stays where it was" cell_top_is 197,1 -eq "$top"
  shot edit_caret_right_click_tall.png
  stop_fixture
fi

# ---------------------------------------------------------------------------
# Z typed into B2, T into the last paragraph, two Ctrl+Z (the caret goes
# back into B2), R; then $1: "redo", one Ctrl+Y with nothing to redo;
# "undo", Ctrl+Z twice, the second with nothing left to undo. Then S.
extra_key_then_type() {
  local extra=$1 expect
  scenario="a letter in B2 after one Ctrl+${extra/redo/Y} too many"
  scenario=${scenario/undo/Z}
  start_fixture || return
  local first esses
  first=$(doc_text | head -n 1)
  esses=$(count_of S)
  click_cell 1,1
  check "a click into B2 opens its editor" wait_field editor '^open 1,1$'
  type_text "Z"
  check "the letter reaches B2" wait_text '^B2Z$'
  click_line 3 30
  check "a click on the last paragraph closes B2's editor" wait_field editor '^closed$'
  type_text "T"
  check "the letter reaches the paragraph" wait_text 'T'
  key ctrl+z
  key ctrl+z
  check "two Ctrl+Z take both back" wait_no_text 'T|B2Z'
  check "the caret is in B2: its editor is open" wait_field editor '^open 1,1$'
  type_text "R"
  check "the letter reaches B2" wait_text '^B2R$'
  if [ "$extra" = redo ]; then
    key ctrl+y
    expect='^B2RS$'
  else
    key ctrl+z
    check "Ctrl+Z takes the R back" wait_text '^B2$'
    key ctrl+z
    expect='^B2S$'
  fi
  sleep 0.3
  check "B2's editor stays open" wait_field editor '^open 1,1$'
  type_text "S"
  check "the next letter lands in B2" wait_text "$expect"
  check "... and nowhere else" count_is S 1 "$esses"
  check "nothing undone comes back" text_lacks 'T|Z'
  check "the first paragraph is as it was" first_line_is "$first"
  shot "edit_caret_extra_$extra.png"
  stop_fixture
}
extra_key_then_type redo
extra_key_then_type undo

# ---------------------------------------------------------------------------
scenario="Ctrl+Z after two Backspaces deleted a table of 200 rows"
if start_fixture --rtf "$scratch/filas.rtf" --height 480; then
  check "the table is read with its rows" wait_text 'f199 c'
  read -r _ _ lw _ <<<"$(rect_of "line 0")"
  click_line 0 $(( lw + 20 ))
  key ctrl+End
  key Home
  key BackSpace
  key BackSpace
  check "two Backspaces at the start of the line below delete the table" wait_no_text 'f[0-9]+ [abc]'
  key ctrl+z
  check "Ctrl+Z brings the table back" wait_text 'f199 c'
  check "the view shows the caret" wait_caret_shown
  shot edit_caret_undo_tall_table.png
  key ctrl+y
  check "Ctrl+Y deletes the table again" wait_no_text 'f[0-9]+ [abc]'
  check "the view shows the caret" wait_caret_shown
  key ctrl+z
  check "Ctrl+Z brings it back again" wait_text 'f199 c'
  check "the view shows the caret" wait_caret_shown
  type_text "Q"
  check "the next letter lands after the table, where the caret is shown" wait_until 8 q_after_table
  check "... and the view still shows it" wait_caret_shown
  stop_fixture
fi

edit_summary
