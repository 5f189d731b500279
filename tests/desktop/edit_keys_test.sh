#!/usr/bin/env bash
# Keys after an undo and a redo, arrow keys at a cell's edges, a click
# outside cells selected by a drag, and the frame of a bordered table, under
# a real X server (see edit_common.sh and edit_test.sh), driven by X events
# only.
#
#   edit_keys_test.sh EDIT_FIXTURE
#
# Checked: typing, Ctrl+Z, Ctrl+Y and typing again, in the text and in a
# cell; a key typed into a cell scrolled out of view bringing the view back
# to it; arrow keys at each edge of a cell going on in the next cell or out
# of the table; a click on the text below cells selected by a drag ending
# that selection; the outer frame of a table read from RTF with every cell
# bordered.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

# ---------------------------------------------------------------------------
# Typing after an undo and a redo, and a cell typed into out of view.

# The letters typed, one Ctrl+Z, one Ctrl+Y, letters again: the editor takes
# them, and Enter, Backspace, further Ctrl+Z and a click after them. $1 is
# "text" (the end of the first paragraph) or "cell" (B1); $2 the ERE before
# the typed letters in the document's text.
undo_redo_then_type() {
  local where=$1 before=$2
  scenario="typing after an undo and a redo, in the $where"
  start_fixture || return
  if [ "$where" = cell ]; then
    click_cell 0,1
    check "a click into B1 opens its editor" wait_field editor '^open 0,1$'
  else
    read -r _ _ lw _ <<<"$(rect_of "line 0")"
    click_line 0 $(( lw + 20 ))
  fi
  type_text "hola"
  check "the letters reach the document" wait_text "${before}hola\$"
  key ctrl+z
  check "Ctrl+Z takes the last letter back" wait_text "${before}hol\$"
  key ctrl+y
  check "Ctrl+Y brings it again" wait_text "${before}hola\$"
  type_text "QWE"
  check "letters typed after the redo reach the document" wait_text "${before}holaQWE\$"
  key Return
  type_text "x"
  check "Enter breaks the paragraph, the next letter goes on the new one" wait_text '^x$'
  sleep 0.3
  shot "edit_redo_typed_$where.png"
  key BackSpace BackSpace BackSpace
  check "Backspace takes the letter, the break and one more" wait_text "${before}holaQW\$"
  key ctrl+z ctrl+z ctrl+z
  check "Ctrl+Z takes each Backspace back" wait_text '^x$'
  key ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z
  check "... then the letter, the break and the letters typed after the redo" wait_text "${before}hola\$"
  check "... each a step of its own" wait_no_text '^x$'
  click_line 3 30
  check "a click on the last paragraph puts the caret there" wait_field caret '^3,'
  stop_fixture
}
undo_redo_then_type text 'texto\. ?'
undo_redo_then_type cell '^B1'

scenario="a cell typed into after a wheel scroll"
if start_fixture --extra 60 --height 260; then
  click_cell 0,1
  check "a click into B1 opens its editor" wait_field editor '^open 0,1$'
  type_text "abc"
  check "the letters reach the cell" wait_text 'B1abc'
  # The wheel over the text below, until the cell is out of view.
  read -r x y w h <<<"$(rect_of "line 3")"
  xdotool mousemove $(( x + 30 )) $(( y + h / 2 ))
  for _ in $(seq 30); do
    xdotool click 5
    sleep 0.2
    read -r _ cy _ ch <<<"$(rect_of "cell 0,1")"
    read -r _ vy _ _ <<<"$(field view)"
    [ -n "$ch" ] && [ -n "$vy" ] && [ $(( cy + ch )) -lt "$vy" ] && break
  done
  sleep 0.3
  check "the wheel takes the cell out of view" test "$(cell_shown 0,1 && echo shown)" = ""
  type_text "Z"
  check "the letter reaches the cell" wait_text 'B1abcZ'
  check "the view comes back to the cell" wait_cell_shown 0,1
  sleep 0.3
  shot edit_cell_typed_scrolled.png
  check "the cell's editor stays open" wait_field editor '^open 0,1$' 2
  stop_fixture
fi

# ---------------------------------------------------------------------------
# Arrow keys at a cell's edges go on in the neighbouring cell, or out of the
# table (the table is item 2: offset 0 before it, 1 after it).

# arrow_step KEY EDITOR_ERE [CARET_ERE] DESCRIPTION: one arrow key, then the
# editor's state (and the root caret) it should leave.
arrow_step() {
  local k=$1 want=$2 caret=$3 what=$4
  key "$k"
  check "$what" wait_field editor "$want"
  [ -z "$caret" ] || check "$what: the caret at $caret" wait_field caret "$caret"
}

scenario="arrow keys out of a cell at each edge"
if start_fixture; then
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  arrow_step Down '^open 1,1$' "" "Down from B1 goes to B2"
  arrow_step Up '^open 0,1$' "" "Up from B2 goes back to B1, at its end"
  arrow_step Right '^open 0,2$' "" "Right at the end of B1 goes to C1"
  arrow_step Left '^open 0,1$' "" "Left at the start of C1 goes to B1"
  arrow_step Up '^closed$' '^2,0$' "Up from the first row leaves the table before it"
  click_cell 1,2
  wait_field editor '^open 1,2$' || true
  arrow_step Right '^closed$' '^2,1$' "Right at the end of the last cell leaves the table after it"
  type_text "z"
  check "a letter typed then goes to the text after the table" wait_text '^z'
  check "... and into no cell" wait_text '^C2$'
  click_cell 1,0
  wait_field editor '^open 1,0$' || true
  arrow_step Down '^closed$' '^2,1$' "Down from the last row leaves the table after it"
  click_cell 0,0
  wait_field editor '^open 0,0$' || true
  key Home
  arrow_step Left '^closed$' '^2,0$' "Left at the start of the first cell leaves the table before it"
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  arrow_step shift+Down '^open 1,1$' "" "Shift+Down at B1's last line goes to B2 too"
  shot edit_arrows_out.png
  stop_fixture
fi

# ---------------------------------------------------------------------------
# Cells selected by a drag, a click on the text below the table, a letter.

scenario="a click outside a block of selected cells"
if start_fixture; then
  drag_cells 0,0 1,1
  check "the drag selects A1..B2" wait_field cellsel '^0,0-1,1$'
  shot edit_cells_selected.png
  click_line 3 30
  check "a click on the text below ends the cell selection" wait_field cellsel '^none$'
  check "... the caret goes where the click was" wait_field caret '^3,'
  check "... and no cell's editor is open" wait_field editor '^closed$'
  sleep 0.3
  read -r x y w h <<<"$(rect_of "cell 1,1")"
  share=$(light_share $(( x + 2 )) $(( y + 2 )) $(( w - 4 )) $(( h - 4 )))
  check "... and B2 is no longer drawn selected (light share $share)" awk -v s="$share" 'BEGIN { exit !(s >= 0.8) }'
  type_text "q"
  check "a letter typed then goes into the text" wait_text 'q'
  check "... and the four cells keep their text" cells_hold A1 B1 A2 B2
  sleep 0.4
  shot edit_cells_click_below.png
  stop_fixture
fi

# ---------------------------------------------------------------------------
scenario="a table read from RTF, every cell bordered on all sides"
# Fourteen rows of three cells, each with a black single border of 10 twips
# on all four sides and no border of the table's own: the table's frame is
# the cells' outer lines, on all four edges, also with a cell's editor open.
frame_rows=14
table_rtf "$frame_rows" >"$scratch/bordes.rtf"
# The share (0..1) of dark pixels in a screen rectangle.
dark_share() {
  local n
  n=$(dark_pixels "$@")
  awk -v n="${n:-0}" -v a=$(( $3 * $4 )) 'BEGIN { printf "%.3f", (a > 0 ? n / a : 0) }'
}
# Checks the four outer edges of the table: the lines one pixel outside
# its corner cells are dark, and light three pixels further out.
check_frame() {
  local x0 y0 w0 h0 xl yl wl hl left top right bottom w h share
  read -r x0 y0 w0 h0 <<<"$(rect_of "cell 0,0")"
  read -r xl yl wl hl <<<"$(rect_of "cell $(( frame_rows - 1 )),2")"
  if [ -z "$hl" ]; then
    bad "$1: the table's cells are not reported"
    return
  fi
  left=$(( x0 - 1 )) top=$(( y0 - 1 )) right=$(( xl + wl )) bottom=$(( yl + hl ))
  w=$(( right - left + 1 )) h=$(( bottom - top + 1 ))
  for edge in "left $left $top 1 $h" "right $right $top 1 $h" "top $left $top $w 1" "bottom $left $bottom $w 1"; do
    set -- "$1" $edge
    share=$(dark_share "$3" "$4" "$5" "$6")
    check "$1: the $2 edge is drawn (dark share $share)" awk -v s="$share" 'BEGIN { exit !(s >= 0.95) }'
  done
  share=$(dark_share $(( left - 3 )) "$top" 1 "$h")
  check "$1: nothing drawn left of the frame (dark share $share)" awk -v s="$share" 'BEGIN { exit !(s <= 0.05) }'
  share=$(dark_share "$left" $(( bottom + 3 )) "$w" 1)
  check "$1: nothing drawn below the frame (dark share $share)" awk -v s="$share" 'BEGIN { exit !(s <= 0.05) }'
}
if start_fixture --rtf "$scratch/bordes.rtf" --height 480; then
  check "the table is read with its rows" wait_text "f$(( frame_rows - 1 )) c"
  shot edit_bordered_table.png
  check_frame "shown"
  # A cell's editor at the table's corner keeps the frame around it.
  click_cell 0,0
  check "a click into A1 opens its editor" wait_field editor '^open 0,0$'
  sleep 0.5
  shot edit_bordered_table_editing.png
  check_frame "with A1's editor open"
  stop_fixture
fi


edit_summary
