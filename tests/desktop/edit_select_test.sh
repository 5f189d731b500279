#!/usr/bin/env bash
# Selections over a table as a user meets them, under a real X server with
# a window manager and a Spanish keyboard, driven by X events only (keys,
# clicks and drags through xdotool; the clipboard read back by xclip,
# another X client). The program is edit_fixture over an RTF document: a
# paragraph, a table of three rows and three columns (A1 B1 C1 / A2 B2 C2 /
# A3 B3 C3) narrower than the window, and a last paragraph.
#
#   edit_select_test.sh EDIT_FIXTURE
#
# Checked: a click in the empty space beside the table, after a drag has
# selected A1..B2, ends the cell selection, and a letter typed then goes
# where the click put the caret (after the table) while the cells keep their
# text; Home then Shift+Up on the line below the table selects the table and
# every cell is drawn in the selection colour (read from the screenshot),
# and Ctrl+C puts every cell's text on the clipboard once.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

cell_names=(A1 B1 C1 A2 B2 C2 A3 B3 C3)
write_small_table "$scratch/tabla.rtf"

# Whether each of the given cell texts is a line of the document's text.
cells_hold() {
  local t c
  t=$(doc_text)
  for c in "$@"; do grep -qx -- "$c" <<<"$t" || return 1; done
}
# How many of the nine cells show the selection colour.
cells_in_colour() {
  local n=0 c rgb sel
  sel=$(field selcolor)
  for c in 0,0 0,1 0,2 1,0 1,1 1,2 2,0 2,1 2,2; do
    rgb=$(cell_rgb "$c")
    same_rgb "$rgb" "$sel" && n=$(( n + 1 ))
  done
  echo "$n"
}
# The line (from 1) of the document's text that is exactly $1, or that holds $2 when given.
line_of() {
  if [ $# -gt 1 ]; then doc_text | grep -n -- "$2" | head -n 1 | cut -d: -f1
  else doc_text | grep -nx -- "$1" | head -n 1 | cut -d: -f1; fi
}

# ---------------------------------------------------------------------------
scenario="a click beside a block of selected cells"
if start_fixture --rtf "$scratch/tabla.rtf"; then
  check "the table is read with its cells" cells_hold "${cell_names[@]}"
  drag_cells 0,0 1,1
  check "the drag selects A1..B2" wait_field cellsel '^0,0-1,1$'
  shot edit_select_block.png
  read -r x y w h <<<"$(rect_of "cell 1,2")"
  read -r vx _ vw _ <<<"$(field view)"
  beside=$(( x + w + 60 ))
  check "there is room beside the table ($beside < $(( vx + vw - 10 )))" test "$beside" -lt $(( vx + vw - 10 ))
  click_screen "$beside" $(( y + h / 2 ))
  check "a click beside the table ends the cell selection" wait_field cellsel '^none$'
  check "... no cell's editor is open" wait_field editor '^closed$'
  check "... the caret stands after the table" wait_field caret '^1,1$'
  sleep 0.3
  check "... and B2 is no longer drawn selected" test "$(cells_in_colour)" = 0
  type_text "q"
  check "a letter typed then reaches the document" wait_text 'q'
  check "... the four cells keep their text" cells_hold "${cell_names[@]}"
  check "... the letter stands once" test "$(doc_text | grep -o q | wc -l)" = 1
  q_line=$(line_of "" q)
  check "... after the table (line ${q_line:-none}, C3 on line $(line_of C3))" test "${q_line:-0}" -gt "$(line_of C3)"
  check "... as a paragraph of its own, not inside the one below" wait_text '^q$'
  sleep 0.3
  shot edit_select_beside.png
  stop_fixture
fi

# ---------------------------------------------------------------------------
scenario="Shift+Up over a table"
if start_fixture --rtf "$scratch/tabla.rtf"; then
  check "the table is read with its cells" cells_hold "${cell_names[@]}"
  check "no cell shows the selection colour before" test "$(cells_in_colour)" = 0
  click_line 2 30
  key Home
  key shift+Up
  sleep 0.5
  shot edit_select_shift_up.png
  n=$(cells_in_colour)
  check "Home, Shift+Up on the line below draws every cell selected ($n of 9 in $(field selcolor); B2 is $(cell_rgb 1,1))" \
    test "$n" = 9
  printf 'vac\xedo' | xclip -selection clipboard -i
  key ctrl+c
  sleep 0.5
  xclip -selection clipboard -o >"$scratch/copied.txt" 2>/dev/null || true
  for c in "${cell_names[@]}"; do
    check "Ctrl+C copies $c once ($(grep -ow -- "$c" "$scratch/copied.txt" | wc -l) times)" \
      test "$(grep -ow -- "$c" "$scratch/copied.txt" | wc -l)" = 1
  done
  # The caret moved away drops the selection: the cells are plain again.
  key Down
  sleep 0.5
  check "moving the caret off the table draws the cells plain again" test "$(cells_in_colour)" = 0
  stop_fixture
fi

edit_summary
