#!/usr/bin/env bash
# Editing in the text and in table cells as a user meets it, under a real X
# server with a window manager and a Spanish keyboard, driven by X events
# only (keys, clicks and drags through xdotool; the clipboard filled by
# xclip, another X client). The program is edit_fixture: one editor over two
# paragraphs, a table (A1 B1 C1 / A2 B2 C2) and a last paragraph; it writes
# what it holds (the text, whether a cell's editor is open, the caret, the
# undo lists, where its lines and cells are on the screen) to a state file.
#
#   edit_test.sh EDIT_FIXTURE
#
# Checked: letters typed into a cell show as a fresh window shows the same
# text, also after the window is hidden and shown again; the text's letters
# likewise; a click on the text outside the table closes the cell's editor,
# puts the caret there, and Ctrl+Z then takes the cell's typing back as one
# step, the caret back in the cell; no scroll bar in a cell's editor, one line high or four; Ctrl+Z
# takes typing back a character at a time in the text and in a cell alike; a word dragged from one cell to
# another moves and one Ctrl+Z brings it back; a word dragged from the text
# into a cell; RTF pasted from another X client into the text and into a
# cell; the paint of a nested table's cell, of a cell while the view scrolls,
# of a selection in a cell and of the caret after Tab; arrow keys at each
# edge of a cell going on in the next cell or out of the table; a click on
# the text below cells selected by a drag ending that selection; typing,
# Ctrl+Z, Ctrl+Y and typing again, in the text and in a cell; a key typed
# into a cell scrolled out of view bringing the view back to it; the outer
# frame of a table read from RTF with every cell bordered.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

# ---------------------------------------------------------------------------
scenario="typing in the text"
if start_fixture; then
  read -r _ _ lw _ <<<"$(rect_of "line 0")"
  click_line 0 $(( lw + 20 ))
  type_text " uno dos"
  check "the typed words reach the document" wait_text 'texto\. uno dos$'
  sleep 0.5
  shot edit_text_typed.png
  read -r x y w h <<<"$(rect_of "line 0")"
  typed_text_dark=$(dark_pixels "$x" "$y" $(( w + 4 )) "$h")
  text_rect="$x $y $(( w + 4 )) $h"
  # Typing is undone a character per Ctrl+Z: four for " dos", four for " uno".
  key ctrl+z ctrl+z ctrl+z ctrl+z
  check "four Ctrl+Z take the last typed word back" wait_text 'texto\. uno$'
  key ctrl+z ctrl+z ctrl+z ctrl+z
  check "four more take the first typed word back" wait_text 'texto\.$'
  stop_fixture
fi

scenario="letters typed into a cell"
if start_fixture; then
  click_cell 0,1
  check "a click into B1 opens its editor" wait_field editor '^open 0,1$'
  type_text "abcde"
  check "the letters reach the cell" wait_text 'B1abcde'
  sleep 0.5
  shot edit_cell_typed.png
  typed_cell_dark=$(cell_dark 0,1)
  check "no scroll bar is drawn in a one-line cell" no_bar_drawn 0,1
  check "the cell's editor keeps no scroll bar" wait_field vbar '^0$' 2
  # Hidden and shown again: the window paints anew what it holds.
  xdotool windowminimize --sync "$window" 2>/dev/null || xdotool windowunmap --sync "$window"
  sleep 0.5
  xdotool windowmap --sync "$window" 2>/dev/null || true
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 0.8
  shot edit_cell_shown_again.png
  shown_again_dark=$(cell_dark 0,1)
  steps_before=$(steps_undo)
  # A click on the last paragraph, past the table.
  click_line 3 30
  check "a click on the text outside closes the cell's editor" wait_field editor '^closed$'
  check "the caret goes where the click was" wait_field caret '^3,'
  check "the cell keeps its letters" wait_text 'B1abcde'
  sleep 0.5
  shot edit_cell_closed.png
  check "the closed editor leaves no caret in the cell" no_bar_drawn 0,1
  steps_after=$(steps_undo)
  check "the cell's typing is one step of the editor around" test "$steps_after" = "$(( steps_before + 1 ))"
  key ctrl+z
  check "Ctrl+Z after the click takes the cell's typing back" wait_no_text 'B1abcde'
  check "... as one step, the cell as it was" wait_text 'B1'
  check "... in the editor around, the caret back in B1" wait_field editor '^open 0,1$' 2
  stop_fixture
fi

scenario="a fresh window with the same text"
if start_fixture --cell 0,1=B1abcde --para "0=$(printf 'Primer p\xe1rrafo del texto. uno dos')"; then
  read -r x y w h <<<"$text_rect"
  fresh_text_dark=$(dark_pixels "$x" "$y" "$w" "$h")
  check "the text's typed letters show as a fresh window shows them ($typed_text_dark dark pixels, fresh $fresh_text_dark)" \
    similar "$typed_text_dark" "$fresh_text_dark"
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  sleep 0.5
  shot edit_cell_fresh.png
  fresh_cell_dark=$(cell_dark 0,1)
  check "the cell's typed letters show as a fresh window shows them ($typed_cell_dark dark pixels, fresh $fresh_cell_dark)" \
    similar "$typed_cell_dark" "$fresh_cell_dark"
  check "hidden and shown again, the cell shows them too ($shown_again_dark dark pixels, fresh $fresh_cell_dark)" \
    similar "$shown_again_dark" "$fresh_cell_dark"
  stop_fixture
fi

scenario="typing words into a cell"
if start_fixture; then
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  type_text " uno dos"
  check "the words reach the cell" wait_text 'B1 uno dos'
  # As in the text: a character per Ctrl+Z while the cell's editor is open.
  key ctrl+z ctrl+z ctrl+z ctrl+z
  check "four Ctrl+Z take the last typed word back" wait_text '^B1 uno$'
  key ctrl+z ctrl+z ctrl+z ctrl+z
  check "four more take the first typed word back" wait_text '^B1$'
  check "... and the editor stays open" wait_field editor '^open 0,1$' 2
  # Four lines high: still no scroll bar.
  type_text " una fila que crece hasta tener cuatro lineas de alto en la celda"
  check "the long text reaches the cell" wait_text 'cuatro lineas de alto en la celda'
  sleep 0.5
  shot edit_cell_grown.png
  read -r _ _ _ grown_h <<<"$(rect_of "cell 0,1")"
  read -r _ _ _ one_h <<<"$(rect_of "cell 1,0")"
  check "the row grew to several lines ($grown_h pixels, one line $one_h)" test "${grown_h:-0}" -ge $(( ${one_h:-1} * 3 ))
  check "the grown cell's editor shows no scroll bar" wait_field vbar '^0$' 2
  stop_fixture
fi

scenario="a word dragged between cells"
if start_fixture --cell "0,0=mover A1"; then
  read -r x y w h <<<"$(rect_of "cell 0,0")"
  read -r tx ty tw th <<<"$(rect_of "cell 1,1")"
  # A double click selects the word, a drag takes it to B2.
  drag_word $(( x + 12 )) $(( y + h / 2 )) $(( tx + tw - 8 )) $(( ty + th / 2 ))
  check "the word lands in B2" wait_text 'B2 ?mover|B2mover'
  check "... and leaves A1" wait_no_text 'mover A1'
  shot edit_cell_dragged.png
  key Escape
  click_line 3 30
  wait_field editor '^closed$' || true
  key ctrl+z
  check "one Ctrl+Z puts the word back in A1" wait_text 'mover A1'
  check "... and takes it from B2" wait_no_text 'B2 ?mover'
  stop_fixture
fi

scenario="a word dragged from the text into a cell"
if start_fixture; then
  read -r x y w h <<<"$(rect_of "line 1")"
  read -r tx ty tw th <<<"$(rect_of "cell 0,2")"
  drag_word $(( x + 15 )) $(( y + h / 2 )) $(( tx + tw - 8 )) $(( ty + th / 2 ))
  check "the word lands in C1" wait_text 'C1 ?Segundo'
  check "... and leaves the text" wait_no_text '^Segundo'
  shot edit_text_to_cell.png
  stop_fixture
fi

scenario="RTF pasted from another X client"
if start_fixture; then
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 texto \\b pegado\\b0 aqui\\par}' >"$scratch/pegado.rtf"
  xclip -selection clipboard -t text/rtf -i "$scratch/pegado.rtf"
  sleep 0.3
  read -r _ _ lw _ <<<"$(rect_of "line 3")"
  click_line 3 $(( lw + 20 ))
  key ctrl+v
  check "the RTF is pasted into the text" wait_text 'pegado'
  click_cell 1,0
  wait_field editor '^open 1,0$' || true
  key ctrl+v
  check "the RTF is pasted into a cell" wait_text 'A2.*pegado'
  sleep 0.5
  shot edit_cell_pasted.png
  stop_fixture
fi

# ---------------------------------------------------------------------------
# Paint of editors in other places: each compared with a fresh window.

scenario="a cell of a nested table"
if start_fixture --nested; then
  click_cell 0,1 inner
  check "a click opens the inner cell's editor" wait_field editor '^open 1,2$'
  sleep 0.4
  inner_before=$(cell_dark 0,1 inner)
  type_text "abc"
  check "the letters reach the inner cell" wait_text 'y1abc'
  sleep 0.5
  shot edit_nested_typed.png
  inner_after=$(cell_dark 0,1 inner)
  check "the inner cell shows the letters ($inner_before dark pixels before, $inner_after after)" \
    test "${inner_after:-0}" -ge $(( ${inner_before:-0} + 40 ))
  stop_fixture
fi

scenario="the view scrolled while a cell's editor is open"
if start_fixture --extra 40 --height 260; then
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  type_text "abcde"
  wait_text 'B1abcde' || true
  read -r _ y0 _ _ <<<"$(rect_of "cell 0,1")"
  # Two notches of the wheel down and back up, over the text.
  read -r x y w h <<<"$(rect_of "line 3")"
  xdotool mousemove $(( x + 30 )) $(( y + h / 2 ))
  xdotool click 5
  wait_cell_top 0,1 -lt "$y0"
  sleep 0.3
  shot edit_scrolled.png
  read -r _ y1 _ _ <<<"$(rect_of "cell 0,1")"
  check "the wheel scrolls the view" test "${y1:-0}" -lt "${y0:-0}"
  scrolled_dark=$(cell_dark 0,1)
  xdotool click 4
  wait_cell_top 0,1 -eq "$y0"
  sleep 0.3
  shot edit_scrolled_back.png
  back_dark=$(cell_dark 0,1)
  check "the cell's letters show after the scroll ($scrolled_dark dark pixels)" test "${scrolled_dark:-0}" -ge 40
  check "... and after scrolling back ($back_dark dark pixels)" similar "$back_dark" "$typed_cell_dark"
  stop_fixture
fi

scenario="a selection in a cell and the caret after Tab"
if start_fixture --cell "0,1=B1abcde"; then
  click_cell 0,1
  wait_field editor '^open 0,1$' || true
  key shift+Home
  sleep 0.4
  shot edit_cell_selection.png
  read -r x y w h <<<"$(rect_of "cell 0,1")"
  share=$(light_share $(( x + 4 )) $(( y + 4 )) 30 $(( h - 8 )))
  check "the selection is drawn in the cell (light share $share)" awk -v s="$share" 'BEGIN { exit !(s < 0.6) }'
  key Tab
  check "Tab opens the next cell's editor" wait_field editor '^open 0,2$'
  sleep 0.4
  shot edit_cell_tab.png
  b1_after=$(cell_dark 0,1)
  check "the cell left behind shows its text, without the selection ($b1_after dark pixels)" \
    similar "$b1_after" "$typed_cell_dark"
  stop_fixture
fi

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
