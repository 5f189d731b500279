#!/usr/bin/env bash
# The questionnaire client as a respondent meets it, under a real X server
# with a window manager and a Spanish keyboard, driven by X keys only: Enter
# on the instructions, then on every screen Down (and Up) to choose and Enter
# to go on, Shift+Tab to "Terminar" on the last item and Enter on it and on
# the thanks. The answer line appended to the study's file holds the options
# chosen.
#
#   client_desktop_test.sh CLIENT_PROGRAM
#
# Ends 77 (skipped) when xvfb-run, openbox, xdotool or ImageMagick are
# missing. Screenshots go to $QUORVA_TEST_OUT (default: the working folder).
set -euo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/x_session.sh"
x_require xvfb-run Xvfb xauth openbox setxkbmap xprop xdotool import
# Inside the virtual display: the window manager, the keyboard and the steps.
x_enter 120 1280x900x24 "${BASH_SOURCE[0]}" "$program"
x_start
fail() { x_fail client_desktop_failure.png "$@"; }

# The client's message boxes carry the application's title.
message_title='^Cliente de QUORVA 3.1$'
question_title='Cliente para responder el cuestionario'

# Fails when a message box is up ("Debe introducir una respuesta": the keys
# chose nothing) or the keys went to a button ("Ayuda" brings the
# instructions back).
still_asking() {
  sleep 0.3
  if xdotool search --onlyvisible --name "$message_title" >/dev/null 2>&1; then
    fail "a message box came up $1"
  fi
  if xdotool search --onlyvisible --name "Presentación de Velmar 3.1" >/dev/null 2>&1; then
    fail "the instructions came back $1"
  fi
  xdotool search --onlyvisible --name "$question_title" >/dev/null 2>&1 || fail "the question window went away $1"
}

# One screen: the keys that choose, then Enter.
answer() {
  xdotool key --delay 40 "$@" Return
  sleep 0.08
}


# The program copied into a folder of its own with its settings beside it;
# the study's file named relative to the folder the client starts in.
mkdir "$scratch/programa" "$scratch/estudio"
cp "$program" "$scratch/programa/QUORVA31Cliente"
printf '[Archivos]\r\nArchivo=respuestas.txt\r\n' >"$scratch/programa/QUORVA31Cliente.INI"
answers=$scratch/estudio/respuestas.txt
printf '%s\r\n' "a. Edad" ">16-24" ">25-40" ">41 o más" "b. Sexo" ">Hombre" ">Mujer" \
  "****************************************" | iconv -f UTF-8 -t WINDOWS-1252 >"$answers"
header_size=$(stat -c %s "$answers")

export HOME=$scratch QT_QPA_PLATFORM=xcb
# Under the address sanitizer the X libraries are not ours to judge (see
# desktop_test.sh).
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0
(cd "$scratch/estudio" && exec "$scratch/programa/QUORVA31Cliente") >"$scratch/program.log" 2>&1 &
program_pid=$!

wait_window "Presentación de Velmar 3.1" >/dev/null || fail "the instructions window did not appear"
wait_focus "Presentación de Velmar 3.1" || fail "the instructions window did not take the keyboard"
sleep 0.3
shot client_instructions.png
xdotool key Return
wait_window "$question_title" >/dev/null || fail "Enter on the instructions showed no question window"
wait_gone "Presentación de Velmar 3.1" || fail "the instructions window stayed"
wait_focus "$question_title" || fail "the question window did not take the keyboard"
sleep 0.3

# "a. Edad": Down chooses the first option, Down again the second.
xdotool key --delay 40 Down Down
sleep 0.3
shot client_first_screen.png
xdotool key Return
still_asking "after Down, Down and Enter on the first screen"
# "b. Sexo": Down, Down (the last option stays), Up: the first.
answer Down Down Down Up
still_asking "on the second screen"

# The 89 items: Down chooses the first option; every tenth item the second.
expected_items=""
for q in $(seq 89); do
  if (( q % 10 == 0 )); then
    keys=(Down Down)
    expected_items+=2
  else
    keys=(Down)
    expected_items+=1
  fi
  if (( q < 89 )); then
    answer "${keys[@]}"
    if (( q <= 3 )); then still_asking "on item $q"; fi
  else
    xdotool key --delay 40 "${keys[@]}"
  fi
done
still_asking "before the last item"
sleep 0.3
shot client_last_item.png

# "Terminar" is no default button: Shift+Tab leaves the options backwards
# for it, Enter presses it, and Enter takes the thanks.
xdotool key shift+Tab
sleep 0.3
xdotool key Return
wait_window "$message_title" >/dev/null || fail "\"Terminar\" showed no thanks"
sleep 0.5
shot client_thanks.png
xdotool key Return

for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the client did not end after \"Terminar\""
program_pid=""

# (An x after the bytes keeps their line end from being taken away.)
line=$(tail -c +$(( header_size + 1 )) "$answers"; echo x)
line=${line%x}
[ -n "$line" ] || fail "no answer line was appended to $answers"
[ "${line: -2}" = $'\r\n' ] || fail "the answer line does not end in CR LF"
line=${line%$'\r\n'}
[[ $line != *$'\n'* ]] || fail "more than one line was appended: $line"
[[ $line =~ ^\"[^\"]+\",\"([^\"]*)\",\"([^\"]*)\"$ ]] || fail "the answer line is not three quoted fields: $line"
codes=${BASH_REMATCH[1]}
items=${BASH_REMATCH[2]}
[ "$codes" = 21 ] || fail "the descriptive answers are \"$codes\", not \"21\": $line"
[ "$items" = "$expected_items" ] || fail "the items' answers are \"$items\", not \"$expected_items\""
echo "answer line: $line"
echo "client desktop test passed"
