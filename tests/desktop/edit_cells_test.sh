#!/usr/bin/env bash
# Left and Right through a table with merged cells, as a user meets it under
# a real X server (keys through xdotool), the fixture (edit_fixture) reading
# the table from RTF that this script writes: a 4 x 4 table whose B1 spans
# two rows (\clvmgf, \clvmrg), whose A3 spans two columns (\clmgf, \clmrg)
# and whose D3 spans down to the last row. The cells in reading order are
# the ones the state file lists, row by row.
#
#   edit_cells_test.sh EDIT_FIXTURE
#
# Checked: Right at the end of each cell opens the next cell in reading
# order, from A1 to the last one, and then leaves the table after it; Left
# at the start of each cell opens the previous one back to A1, and then
# leaves the table before it; the same keys held (sent at once), with a
# letter typed after each step, put one letter into every cell, in order,
# and the letter after the last step into the text beside the table.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

edit_seconds=280
source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

# The table is item 1 of the document: the caret before it is 1,0, after it 1,1.
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Antes de la tabla.\\par\n'
  # cell MARK TEXT: one cell's definition is written with its row's.
  row() {
    local defs="" texts="" n=0 mark text
    while [ $# -gt 0 ]; do
      mark=$1 text=$2
      shift 2
      n=$(( n + 1 ))
      defs+="$mark\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx$(( n * 1600 ))"
      texts+="$text\\cell "
    done
    printf '\\trowd%s\\pard\\intbl %s\\row\n' "$defs" "$texts"
  }
  row "" A1 '\clvmgf' B1 "" C1 "" D1
  row "" A2 '\clvmrg' "" "" C2 "" D2
  row '\clmgf' A3 '\clmrg' "" "" C3 '\clvmgf' D3
  row "" A4 "" B4 "" C4 '\clvmrg' ""
  printf '\\pard Despu\\'"'"'e9s de la tabla.\\par}\n'
} >"$scratch/unidas.rtf"

# The cells the state lists ("R,C" each), row by row: the reading order.
listed_cells() { sed -n '1,/^--- text$/p' "$state" | awk '$1 == "cell" { sub(/:$/, "", $2); print $2 }'; }

expected="0,0 0,1 0,2 0,3 1,0 1,2 1,3 2,0 2,2 2,3 3,0 3,1 3,2"
names=(A1 B1 C1 D1 A2 C2 D2 A3 C3 D3 A4 B4 C4)
letters=(a b c d e f g h i j k l m)

scenario="Right through a table with merged cells"
if start_fixture --rtf "$scratch/unidas.rtf"; then
  order=$(listed_cells | tr '\n' ' ' | sed 's/ $//')
  check "the merged cells are read as merged ($order)" test "$order" = "$expected"
  read -r -a cells <<<"$order"
  click_cell 0,0
  check "a click into A1 opens its editor" wait_field editor '^open 0,0$'
  for (( i = 1; i < ${#cells[@]}; i++ )); do
    key End Right
    check "Right at the end of ${names[i - 1]} goes to ${names[i]}" wait_field editor "^open ${cells[i]}\$"
  done
  key End Right
  check "Right at the end of the last cell leaves the table" wait_field editor '^closed$'
  check "... with the caret after it" wait_field caret '^1,1$'
  shot edit_cells_right.png
  stop_fixture
fi

scenario="Left through a table with merged cells"
if start_fixture --rtf "$scratch/unidas.rtf"; then
  read -r -a cells <<<"$(listed_cells | tr '\n' ' ')"
  last=$(( ${#cells[@]} - 1 ))
  click_cell "${cells[last]}"
  check "a click into the last cell opens its editor" wait_field editor "^open ${cells[last]}\$"
  for (( i = last - 1; i >= 0; i-- )); do
    key Home Left
    check "Left at the start of ${names[i + 1]} goes to ${names[i]}" wait_field editor "^open ${cells[i]}\$"
  done
  key Home Left
  check "Left at the start of A1 leaves the table" wait_field editor '^closed$'
  check "... with the caret before it" wait_field caret '^1,0$'
  stop_fixture
fi

scenario="Right held through a table with merged cells"
if start_fixture --rtf "$scratch/unidas.rtf"; then
  click_cell 0,0
  wait_field editor '^open 0,0$' || true
  # A letter in each cell, then to its end and on: all sent at once.
  keys=()
  for l in "${letters[@]}"; do keys+=("$l" End Right); done
  keys+=(z)
  xdotool key --delay 12 "${keys[@]}"
  sleep 1
  want=("A1a")
  for (( i = 1; i < ${#names[@]}; i++ )); do want+=("${letters[i]}${names[i]}"); done
  check "every cell gets one letter, in reading order" wait_text '^z'
  check "... each cell its own (${want[*]})" cells_hold "${want[@]}"
  check "... the letter after the last step goes after the table" wait_field caret '^2,'
  shot edit_cells_right_held.png
  stop_fixture
fi

scenario="Left held through a table with merged cells"
if start_fixture --rtf "$scratch/unidas.rtf"; then
  read -r -a cells <<<"$(listed_cells | tr '\n' ' ')"
  last=$(( ${#cells[@]} - 1 ))
  click_cell "${cells[last]}"
  wait_field editor "^open ${cells[last]}\$" || true
  keys=()
  for (( i = last; i >= 0; i-- )); do keys+=("${letters[i]}" Home Left); done
  xdotool key --delay 12 "${keys[@]}" y
  sleep 1
  want=()
  for (( i = 0; i <= last; i++ )); do want+=("${names[i]}${letters[i]}"); done
  check "every cell gets one letter, in reading order backwards" wait_field editor '^closed$'
  check "... each cell its own (${want[*]})" cells_hold "${want[@]}"
  check "... the letter after the last step goes before the table" wait_text 'tabla\.y$|^y'
  stop_fixture
fi

edit_summary
