#!/usr/bin/env bash
# The workbench as a user meets it, under a real X server with a window
# manager and a Spanish keyboard, driven by X events only (keys and clicks
# through xdotool, no hook inside the program):
#   "Selección Archivo" (the path typed), "Selección Muestra", "Calcular",
#   "Informe"; a drag over the report's heading highlights it and Ctrl+C
#   puts it on the X clipboard as rich text, HTML and text; "Imprimir"
#   through the print dialog into a PDF file; "Archivar" into a new name
#   writes RTF; "Archivar" onto the study's name asks, and "No" keeps it;
#   the report scrolled down with the wheel, "Datos descriptivos" and then
#   "Informe" again each open at their top.
#
#   desktop_test.sh WORKBENCH_PROGRAM
#
# Ends 77 (skipped) when xvfb-run, xdotool, ImageMagick or poppler are
# missing. Screenshots go to $QUORVA_TEST_OUT (default: the working folder).
set -euo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/x_session.sh"
x_require xvfb-run Xvfb xauth openbox setxkbmap xprop xdotool xwininfo xclip import convert pdfinfo pdftotext pdftoppm
# Inside the virtual display: the window manager, the keyboard and the steps.
x_enter 150 1280x900x24 "${BASH_SOURCE[0]}" "$program"
x_start
fail() { x_fail desktop_failure.png "$@"; }

# The main window's client area on the screen.
main_x=0
main_y=0
locate_main() {
  local id info
  id=$(wait_window "Cálculo de perfiles") || fail "the main window did not appear"
  info=$(xwininfo -id "$id")
  main_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  main_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

# A click at a point of the main window's client area.
click_at() {
  xdotool mousemove $(( main_x + $1 )) $(( main_y + $2 ))
  sleep 0.1
  xdotool click 1
  sleep 0.4
}

# The share (0..1) of a screen rectangle's pixels in a colour.
colour_share() {
  local x=$1 y=$2 w=$3 h=$4 colour=$5
  import -window root -crop "${w}x${h}+$(( main_x + x ))+$(( main_y + y ))" +repage "$scratch/crop.png"
  convert "$scratch/crop.png" -fuzz 6% -fill black -opaque "$colour" -fill white +opaque black \
    -format "%[fx:1-mean]" info:
}

# Waits up to $7 seconds for a rectangle to hold at least a share $6 of a colour.
wait_colour() {
  local share
  for _ in $(seq $(( $7 * 4 ))); do
    share=$(colour_share "$1" "$2" "$3" "$4" "$5")
    awk -v s="$share" -v m="$6" 'BEGIN { exit !(s >= m) }' && return 0
    sleep 0.25
  done
  return 1
}

# The report view's pop-up menu, entry by entry: 1 "Imprimir", 2 "Archivar".
report_popup() {
  xdotool mousemove $(( main_x + 600 )) $(( main_y + 400 ))
  sleep 0.1
  xdotool click 3
  sleep 0.6
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

# Types a path into the focused name field of a file dialog, replacing what is there.
type_path() {
  xdotool key ctrl+a
  xdotool type --delay 15 "$1"
  sleep 0.2
}


# A study of 60 questionnaires in a fresh folder, the program started there.
cp "$here/estudio.txt" "$scratch/estudio.txt"
cp "$scratch/estudio.txt" "$scratch/estudio.orig"
export HOME=$scratch QT_QPA_PLATFORM=xcb
# Under the address sanitizer the X libraries are not ours to judge: they keep
# memory to the end on purpose and hand counted, unterminated strings to
# strndup. Leaks and strict string checks stay with the unit tests.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0
(cd "$scratch" && exec "$program") >"$scratch/program.log" 2>&1 &
program_pid=$!
locate_main
sleep 1

# "Selección Archivo": the open dialog, the path typed, Enter.
click_at 137 8
wait_window "Abrir" >/dev/null || fail "\"Selección Archivo\" opened no dialog"
sleep 0.5
type_path "$scratch/estudio.txt"
xdotool key Return
wait_gone "Abrir" || fail "the open dialog stayed"
sleep 0.5

# "Selección Muestra" (its white lists), "Calcular" (everyone), "Informe"
# (its blue heading).
click_at 240 8
wait_colour 400 60 180 60 "#FFFFFF" 0.95 20 || fail "\"Selección Muestra\" showed no lists"
click_at 388 354
click_at 549 8
wait_colour 466 24 56 15 "#0000FF" 0.05 30 || fail "\"Informe\" showed no report"
sleep 0.5
shot desktop_report.png

# A drag across the heading "Informe:" highlights it.
xdotool mousemove $(( main_x + 430 )) $(( main_y + 31 ))
sleep 0.2
xdotool mousedown 1
for x in 450 480 510 540 570; do
  xdotool mousemove $(( main_x + x )) $(( main_y + 32 ))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.6
shot desktop_selection.png
share=$(colour_share 466 24 56 15 "#0078D7")
awk -v s="$share" 'BEGIN { exit !(s >= 0.35) }' ||
  fail "the drag over the heading highlighted ${share} of it"
echo "selection colour covers ${share} of the heading"
# Ctrl+C: another X client reads the selection in the formats other
# programs take (xclip asks the clipboard's owner, as any program would).
xdotool key ctrl+c
sleep 0.5
targets=$(xclip -selection clipboard -o -t TARGETS 2>/dev/null || true)
for t in text/plain text/rtf text/html; do
  grep -qx "$t" <<<"$targets" || fail "the clipboard offers no $t after Ctrl+C (offers: $(tr '\n' ' ' <<<"$targets"))"
done
copied=$(xclip -selection clipboard -o -t text/plain 2>/dev/null || true)
[ -n "$copied" ] || fail "Ctrl+C put no text on the clipboard"
xclip -selection clipboard -o -t text/rtf 2>/dev/null | head -c 5 | grep -q '{\\rtf' ||
  fail "the clipboard's RTF does not start with {\\rtf"
echo "Ctrl+C copied \"$copied\""
# A click elsewhere takes the selection away before printing.
click_at 300 120

# "Imprimir": the print dialog, its output file typed, Enter prints.
pdf=$scratch/informe.pdf
report_popup 1
dialog=$(wait_window "Imprimir") || fail "\"Imprimir\" opened no print dialog"
# A slow (sanitized) program may still be building the dialog: its keys wait.
sleep 2
shot desktop_print_dialog.png
print_keys() {
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool key alt+f
  type_path "$pdf"
  xdotool key Return
}
print_keys
if ! wait_gone "Imprimir" 15; then
  # Keys sent while the dialog was still being built can be lost: once more.
  print_keys
  wait_gone "Imprimir" 30 || fail "the print dialog stayed"
fi
for _ in $(seq 100); do
  [ -s "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1 && break
  sleep 0.2
done
[ -s "$pdf" ] || fail "printing wrote no PDF file"
size=$(pdfinfo "$pdf" | awk '/^Page size/ {print $3, $5}')
read -r width height <<<"$size"
awk -v w="$width" -v h="$height" 'BEGIN { exit !(w > h) }' || fail "the printed pages are not landscape: $size"
text=$(pdftotext "$pdf" -)
grep -q "Informe:" <<<"$text" || fail "the PDF lacks the heading"
grep -Eq "19[.,]35" <<<"$text" || fail "the PDF lacks the figures"
# White paper: no page is filled with the view's grey (#C0C0C0) behind the
# text; only the edges of letters and the tables' raised grey borders take
# a few per cent (a fill covers most of the page).
pdftoppm -r 40 -png "$pdf" "$scratch/page"
for page in "$scratch"/page*.png; do
  grey=$(convert "$page" -fuzz 4% -fill white +opaque "#C0C0C0" -fill black -opaque "#C0C0C0" \
    -format "%[fx:1-mean]" info:)
  awk -v s="$grey" 'BEGIN { exit !(s < 0.10) }' || fail "$(basename "$page") of the printed report is ${grey} grey"
done
echo "printed $(pdfinfo "$pdf" | awk '/^Pages/ {print $2}') landscape pages on white paper"

# "Archivar" into a new name: an RTF file.
rtf=$scratch/informe-nuevo.rtf
report_popup 2
wait_window "Guardar" >/dev/null || fail "\"Archivar\" opened no save dialog"
sleep 0.5
type_path "$rtf"
xdotool key Return
wait_gone "Guardar" || fail "the save dialog stayed"
for _ in $(seq 50); do
  [ -s "$rtf" ] && break
  sleep 0.2
done
[ "$(head -c 6 "$rtf" 2>/dev/null)" = '{\rtf1' ] || fail "\"Archivar\" wrote no RTF into $rtf"

# "Archivar" onto the study's own name: the question, and "No" keeps the study.
report_popup 2
wait_window "Guardar" >/dev/null || fail "\"Archivar\" opened no save dialog the second time"
sleep 0.5
type_path "$scratch/estudio.txt"
xdotool key Return
wait_window "Atención" >/dev/null || fail "replacing the study was not asked"
sleep 0.3
shot desktop_replace_question.png
xdotool key alt+n
wait_gone "Atención" || fail "the question stayed"
sleep 0.5
cmp -s "$scratch/estudio.txt" "$scratch/estudio.orig" || fail "the study's answers file was changed"

# A document built anew opens at its top, wherever the one before was
# scrolled: the report scrolled down with the wheel, "Datos descriptivos",
# its tables scrolled down, "Informe" again.
wheel_down() {
  xdotool mousemove $(( main_x + 600 )) $(( main_y + 400 ))
  sleep 0.1
  xdotool click --repeat 12 --delay 40 5
  sleep 0.5
}
wheel_down
colour_share 466 24 56 15 "#0000FF" | awk '{ exit !($1 < 0.01) }' ||
  fail "the wheel did not scroll the report's heading away"
click_at 626 8
wait_colour 10 24 100 14 "#0000FF" 0.05 5 ||
  fail "\"Datos descriptivos\" after the scrolled report did not open at its heading"
shot desktop_tables.png
wheel_down
colour_share 10 24 100 14 "#0000FF" | awk '{ exit !($1 < 0.01) }' ||
  fail "the wheel did not scroll the tables' heading away"
click_at 549 8
wait_colour 466 24 56 15 "#0000FF" 0.05 5 ||
  fail "\"Informe\" after the scrolled tables did not open at its heading"
sleep 0.3
shot desktop_report_again.png
# Its top is the top shown the first time (heading, file and sample lines).
for picture in desktop_report desktop_report_again; do
  convert "$out/$picture.png" -crop "820x110+$main_x+$(( main_y + 20 ))" +repage "$scratch/$picture-top.png"
done
differ=$(compare -metric AE -fuzz 6% "$scratch/desktop_report-top.png" "$scratch/desktop_report_again-top.png" null: 2>&1 || true)
awk -v d="$differ" 'BEGIN { exit !(d + 0 < 900) }' ||
  fail "the report shown again differs at its top from the first one in $differ pixels"
echo "each new document opened at its top ($differ pixels of the report's top differ)"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
echo "desktop test passed"
