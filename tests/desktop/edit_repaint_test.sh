#!/usr/bin/env bash
# A table deleted in the editor leaves nothing painted where it stood, under
# a real X server driven by X keys only (see edit_common.sh). The fixture
# shows a paragraph, a bordered table and a last paragraph read from RTF.
#
#   edit_repaint_test.sh EDIT_FIXTURE
#
# Checked: Home and two Backspaces on the line below the table delete it;
# the area the table and the old last line stood in holds no dark pixel
# below the text, as a fresh window showing the same document, also after
# a mouse move and more typing; Ctrl+Z brings the table back, drawn again.
# The same with two Deletes at the end of the line above, and with a table
# of 200 rows, taller than the window, reached with Ctrl+End.
#
# Every check runs, and the failures are listed at the end. Ends 77
# (skipped) when the X tools are missing. Screenshots go to
# $QUORVA_TEST_OUT (default: the working folder).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/edit_common.sh"

table_rtf 3 >"$scratch/tabla3.rtf"
table_rtf 200 >"$scratch/tabla200.rtf"
# The fixture waits for a table of two rows and three columns; the fresh
# window without one shows a small table far below, out of the way.
{
  table_rtf 0 | sed '$d'
  printf '\\pard Despu\\'"'"'e9s de la tabla.\\par\n'
  for _ in $(seq 40); do printf '\\par\n'; done
  printf '\\trowd\\cellx2200\\cellx4400\\cellx6600\\pard\\intbl x\\cell y\\cell z\\cell\\row\n'
  printf '\\trowd\\cellx2200\\cellx4400\\cellx6600\\pard\\intbl x\\cell y\\cell z\\cell\\row\n'
  printf '\\pard\\par}\n'
} >"$scratch/sin_tabla.rtf"
# The freed area: from below the last paragraph's line now to the lowest of
# its old bottom and the table's, as wide as the table was.
freed_x=0 freed_w=0 old_bottom=0
remember_table() {
  local x y w h lx ly lw lh
  read -r x y w h <<<"$(rect_of "cell 0,0")"
  freed_x=$(( x - 2 ))
  read -r lx ly lw lh <<<"$(rect_of "cell $1,2")"
  freed_w=$(( lx + lw - x + 4 ))
  read -r x y w h <<<"$(rect_of "line 2")"
  old_bottom=$(( y + h ))
  [ $(( ly + lh )) -gt "$old_bottom" ] && old_bottom=$(( ly + lh ))
  # Inside the editor's client area.
  read -r _ vy _ vh <<<"$(field view)"
  [ "$old_bottom" -gt $(( vy + vh )) ] && old_bottom=$(( vy + vh ))
  return 0
}
# The dark pixels of the freed area below the last line as it stands now.
freed_dark() {
  local x y w h top
  read -r x y w h <<<"$(rect_of "line 2")"
  top=$(( y + h + 1 ))
  if [ "$top" -ge "$old_bottom" ]; then
    echo 0
    return
  fi
  dark_pixels "$freed_x" "$top" "$freed_w" $(( old_bottom - top ))
}
# The freed area holds no dark pixel (a caret's column at most).
freed_clean() {
  local n
  n=$(freed_dark)
  [ "${n:-1}" -le 20 ]
}
# Waits for the table to go from the document.
wait_table_gone() { wait_no_text '^f0 a$'; }

# delete_and_back ROWS KEYS... : the scenario's checks once the caret is
# placed and the table's place remembered.
delete_and_back() {
  local rows=$1 dark
  shift
  key "$@"
  check "the keys delete the table" wait_table_gone
  sleep 0.6
  shot "edit_repaint_${rows}_deleted.png"
  dark=$(freed_dark)
  check "nothing of the table stays drawn below the text ($dark dark pixels)" freed_clean
  xdotool mousemove $(( freed_x + freed_w / 2 )) $(( old_bottom - 10 ))
  sleep 0.5
  xdotool mousemove $(( freed_x + 20 )) $(( old_bottom - 30 ))
  sleep 0.5
  dark=$(freed_dark)
  check "... nor after a mouse move ($dark dark pixels)" freed_clean
  type_text "xy"
  check "letters typed then reach the document" wait_text '^xy$'
  sleep 0.5
  dark=$(freed_dark)
  check "... nor after more typing ($dark dark pixels)" freed_clean
  # Typing is undone a character at a time: two Ctrl+Z for the letters.
  key ctrl+z ctrl+z
  check "Ctrl+Z takes the letters back" wait_no_text '^x'
  key ctrl+z
  check "Ctrl+Z brings the table back" wait_text "^f$(( rows - 1 )) c$"
  sleep 0.6
  shot "edit_repaint_${rows}_back.png"
}

# ---------------------------------------------------------------------------
scenario="two Backspaces below a table"
if start_fixture --rtf "$scratch/tabla3.rtf" --height 480; then
  remember_table 2
  read -r _ y0 _ _ <<<"$(rect_of "cell 0,0")"
  table_dark=$(dark_pixels "$freed_x" "$y0" "$freed_w" $(( old_bottom - y0 )))
  click_line 2 30
  delete_and_back 3 Home BackSpace BackSpace
  back_dark=$(dark_pixels "$freed_x" "$y0" "$freed_w" $(( old_bottom - y0 )))
  check "... drawn as before ($back_dark dark pixels, before $table_dark)" similar "$back_dark" "$table_dark"
  key ctrl+y
  check "Ctrl+Y deletes it again" wait_table_gone
  sleep 0.6
  deleted_dark=$(dark_pixels "$freed_x" "$y0" "$freed_w" $(( old_bottom - y0 )))
  dark=$(freed_dark)
  check "... leaving nothing drawn below the text ($dark dark pixels)" freed_clean
  stop_fixture
  # A fresh window showing the document the deletion left.
  if start_fixture --rtf "$scratch/sin_tabla.rtf" --height 480; then
    shot edit_repaint_fresh.png
    fresh_dark=$(dark_pixels "$freed_x" "$y0" "$freed_w" $(( old_bottom - y0 )))
    check "the area shows as a fresh window shows it ($deleted_dark dark pixels, fresh $fresh_dark)" \
      similar "$deleted_dark" "$fresh_dark"
    stop_fixture
  fi
fi

scenario="two Deletes above a table"
if start_fixture --rtf "$scratch/tabla3.rtf" --height 480; then
  remember_table 2
  read -r _ _ lw _ <<<"$(rect_of "line 0")"
  click_line 0 $(( lw + 20 ))
  delete_and_back 3 End Delete Delete
  stop_fixture
fi

scenario="two Backspaces below a table of 200 rows"
if start_fixture --rtf "$scratch/tabla200.rtf" --height 480; then
  click_line 0 30
  key ctrl+End
  check "Ctrl+End shows the last line" wait_field caret '^2,'
  sleep 0.4
  # The table's rows stand from the window's top down to the last line.
  remember_table 199
  delete_and_back 200 Home BackSpace BackSpace
  stop_fixture
fi

edit_summary
