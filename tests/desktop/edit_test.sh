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
# of a selection in a cell and of the caret after Tab. (Keys after undo and
# redo, arrow keys at a cell's edges and more: edit_keys_test.sh.)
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

edit_summary
