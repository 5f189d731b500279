#!/usr/bin/env bash
# Blocks of selected cells as a user meets them, under a real X server with
# a window manager and a Spanish keyboard, driven by X events only (keys,
# clicks and drags through xdotool; the clipboard read back by xclip). The
# program is edit_fixture over its own document (two paragraphs, a table of
# two rows, A1 B1 C1 / A2 B2 C2, as wide as the window, a last paragraph)
# and over RTF documents: a paragraph, a table of three rows and three
# columns (A1 B1 C1 / A2 B2 C2 / A3 B3 C3) and a last paragraph; and the
# same with a table of four rows and four columns whose B2:C3 is one merged
# cell.
#
#   edit_block_test.sh EDIT_FIXTURE
#
# Checked: letters typed over a block dragged over A1..B2 empty the block
# and every one of them goes into A1, whose editor is open; the same after
# a press and release on a border line of the table (which keeps the
# block); a click into C2 or into A1 after such a drag, and into B2 of a
# table selected whole by Shift+Up from the line below, leaves the window as
# a fresh window of the same document shows it (the clicked cell, where the
# caret blinks, left out) and the next letter goes into that cell;
# a drag from C1 to D2 of the 4 x 4 table draws the merged cell reaching
# into the block selected, Ctrl+C copies it and Delete clears it with the
# block's other cells.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"
x_require compare

cell_names=(A1 B1 C1 A2 B2 C2 A3 B3 C3)
write_small_table "$scratch/tabla.rtf"
# Four rows of four cells; B2 spans B2:C3 (rows 2 and 3, columns B and C).
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Antes de la tabla.\\par\n'
  for r in 1 2 3 4; do
    printf '\\trowd'
    for c in 1 2 3 4; do
      if [ "$r" = 2 ] || [ "$r" = 3 ]; then
        [ "$c" = 2 ] && printf '\\clmgf'
        [ "$c" = 3 ] && printf '\\clmrg'
        if [ "$c" = 2 ] || [ "$c" = 3 ]; then
          if [ "$r" = 2 ]; then printf '\\clvmgf'; else printf '\\clvmrg'; fi
        fi
      fi
      printf '\\cellx%d' $(( c * 1500 ))
    done
    printf '\\pard\\intbl'
    for c in A B C D; do
      if { [ "$r" = 2 ] || [ "$r" = 3 ]; } && { [ "$c" = B ] || [ "$c" = C ]; }; then
        if [ "$r$c" = 2B ]; then printf ' B2\\cell'; else printf '\\cell'; fi
      else
        printf ' %s%d\\cell' "$c" "$r"
      fi
    done
    printf '\\row\n'
  done
  printf '\\pard Despu\\'"'"'e9s de la tabla.\\par}\n'
} >"$scratch/combinada.rtf"

cell_selected() { same_rgb "$(cell_rgb "$1")" "$(field selcolor)"; }
cell_plain() { ! cell_selected "$1"; }

# The document's text lines from the line after the first paragraph on: a
# cell's text is a line of its own.
cell_lines() { doc_text | sed -n '2,$p' | head -n "$1" | tr '\n' '|'; }
cell_lines_are() { [ "$(cell_lines "$1")" = "$2" ]; }
count_of() { doc_text | grep -o -- "$1" | wc -l; }

# A press and release on the border line between columns B and C, in row 1:
# on the first pixel column of C1's box, which B1's box shares (neither
# cell's box shrunk by a pixel holds it).
click_border() {
  local x y w h
  read -r x y w h <<<"$(rect_of "cell 0,2")"
  xdotool mousemove "$x" $(( y + h / 2 ))
  sleep 0.3
  xdotool click 1
  sleep 0.4
}

# window_picture FILE: the editor's client area as the screen shows it.
window_picture() {
  local vx vy vw vh
  read -r vx vy vw vh <<<"$(field view)"
  import -window root -crop "${vw}x${vh}+${vx}+${vy}" +repage "$1" 2>/dev/null
}
# differing A B CELL: how many pixels of pictures A and B differ, cell CELL
# (with its border) left out: the caret and the editor stand there.
differing() {
  local x y w h vx vy
  read -r x y w h <<<"$(rect_of "cell $3")"
  read -r vx vy _ _ <<<"$(field view)"
  x=$(( x - vx - 3 )) y=$(( y - vy - 3 ))
  local mask="rectangle $x,$y $(( x + w + 5 )),$(( y + h + 5 ))"
  convert "$1" -fill black -draw "$mask" "$scratch/a.png"
  convert "$2" -fill black -draw "$mask" "$scratch/b.png"
  compare -metric AE -fuzz 8% "$scratch/a.png" "$scratch/b.png" null: 2>&1 | awk '{ print int($1) }'
}
# fresh_picture RTF FILE: a fresh window of the document (the fixture's own
# without RTF), its picture.
fresh_picture() {
  if start_fixture ${1:+--rtf "$1"}; then
    sleep 0.5
    window_picture "$2"
    stop_fixture
  fi
}

# ---------------------------------------------------------------------------
# typed_over SCENARIO ACTION: a block dragged over A1..B2, ACTION, then W
# and "hola" typed.
typed_over() {
  scenario=$1
  if start_fixture --rtf "$scratch/tabla.rtf"; then
    check "the table is read with its cells" cells_hold "${cell_names[@]}"
    drag_cells 0,0 1,1
    check "the drag selects A1..B2" wait_field cellsel '^0,0-1,1$'
    if [ "$2" = border ]; then
      click_border
      check "a press on a border line keeps the block" wait_field cellsel '^0,0-1,1$'
      check "... and opens no cell's editor" wait_field editor '^closed$'
    fi
    type_text "W"
    check "W empties the block and opens A1's editor" wait_field editor '^open 0,0$'
    check "... W stands in A1" wait_text '^W$'
    type_text "hola"
    check "the letters after it follow it into A1" wait_text '^Whola$'
    check "... every cell as it should be: $(cell_lines 9)" \
      cell_lines_are 9 'Whola||C1|||C2|A3|B3|C3|'
    check "... W stands once in the document" test "$(count_of W)" = 1
    check "... and hola once" test "$(count_of hola)" = 1
    check "... no block is left" wait_field cellsel '^none$'
    sleep 0.3
    shot "edit_block_typed_$2.png"
    key ctrl+z
    check "Ctrl+Z takes the letters back" wait_no_text 'hola'
    stop_fixture
  fi
}
typed_over "letters typed over a block of cells" drag
typed_over "letters typed over a block after a press on a border line" border

# ---------------------------------------------------------------------------
# The fixture's own document: two paragraphs, a table of two rows (A1 B1 C1
# / A2 B2 C2) as wide as the window, a last paragraph.
fresh_picture "" "$scratch/fresh_own.png"
cp "$scratch/fresh_own.png" "$out/edit_block_fresh.png" 2>/dev/null || true
for target in 1,2 0,0; do
  name=A1
  [ "$target" = 1,2 ] && name=C2
  scenario="a click into $name after a block"
  if start_fixture; then
    drag_cells 0,0 1,1
    check "the drag selects A1..B2" wait_field cellsel '^0,0-1,1$'
    check "... B2 is drawn selected" cell_selected 1,1
    click_cell "$target"
    check "a click into $name ends the block" wait_field cellsel '^none$'
    check "... and opens its editor" wait_field editor "^open $target\$"
    sleep 0.6
    window_picture "$scratch/after.png"
    cp "$scratch/after.png" "$out/edit_block_click_${target/,/_}.png" 2>/dev/null || true
    n=$(differing "$scratch/after.png" "$scratch/fresh_own.png" "$target")
    check "the window shows what a fresh window shows, $name left out ($n pixels differ)" test "${n:-99999}" -le 40
    type_text "x"
    check "a letter typed goes into $name" wait_text "^${name}x\$"
    stop_fixture
  fi
done

fresh_picture "$scratch/tabla.rtf" "$scratch/fresh.png"
scenario="a click into a cell of a table selected whole"
if start_fixture --rtf "$scratch/tabla.rtf"; then
  click_line 2 30
  key Home
  key shift+Up
  sleep 0.4
  check "Home, Shift+Up on the line below draws the table selected" cell_selected 2,2
  click_cell 1,1
  check "a click into B2 opens its editor" wait_field editor '^open 1,1$'
  sleep 0.6
  window_picture "$scratch/after.png"
  cp "$scratch/after.png" "$out/edit_block_click_table.png" 2>/dev/null || true
  n=$(differing "$scratch/after.png" "$scratch/fresh.png" 1,1)
  check "the window shows what a fresh window shows, B2 left out ($n pixels differ)" test "${n:-99999}" -le 40
  check "... no cell is drawn selected" cell_plain 2,2
  type_text "x"
  check "a letter typed goes into B2" wait_text '^B2x$'
  stop_fixture
fi

# ---------------------------------------------------------------------------
scenario="a merged cell reaching into a dragged block"
if start_fixture --rtf "$scratch/combinada.rtf"; then
  check "the table is read with its merged cell" cells_hold A1 B1 C1 D1 A2 B2 D2 A3 D3 A4 B4 C4 D4
  check "... B2 spans two rows and two columns" test -z "$(rect_of 'cell 1,2')"
  drag_cells 0,2 1,3
  check "the drag from C1 to D2 selects C1..D2" wait_field cellsel '^0,2-1,3$'
  sleep 0.3
  shot edit_block_merged.png
  check "... C1 and D2 are drawn selected" cell_selected 0,2
  check "... and so is the merged B2 reaching into the block" cell_selected 1,1
  check "... A2 is not" cell_plain 1,0
  printf 'vac\xedo' | xclip -selection clipboard -i
  key ctrl+c
  sleep 0.5
  xclip -selection clipboard -o >"$scratch/copied.txt" 2>/dev/null || true
  for c in C1 D1 B2 D2; do
    check "Ctrl+C copies $c once" test "$(grep -ow -- "$c" "$scratch/copied.txt" | wc -l)" = 1
  done
  check "... and nothing from outside the block" test "$(grep -ow -- 'A2\|B1\|D3' "$scratch/copied.txt" | wc -l)" = 0
  key Delete
  check "Delete clears the merged cell with the block" wait_no_text '^B2$'
  check "... and C1, D1, D2" wait_no_text '^(C1|D1|D2)$'
  check "... leaving the cells outside the block" cells_hold A1 B1 A2 A3 D3 A4 B4 C4 D4
  check "... the block is still drawn selected, the merged cell too" cell_selected 1,1
  key ctrl+z
  check "Ctrl+Z brings the merged cell's text back" wait_text '^B2$'
  stop_fixture
fi

edit_summary
