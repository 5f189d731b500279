#!/usr/bin/env bash
# Takes the README's screenshots under a virtual X display: the workbench's
# profile chart and report for a sample study and the client's first question
# window. Run by hand (not by CI); writes docs/img/perfil.png, docs/img/informe.png
# and docs/img/cliente.png.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
QUORVA_PACKAGES+=(xvfb xdotool imagemagick)
quorva_install
QUORVA_BUILD=$QUORVA_ROOT/build-screens quorva_build -DQUORVA_SCREENS=ON -DQUORVA_TESTS=OFF -DQUORVA_BENCH=OFF
out=$QUORVA_ROOT/docs/img
mkdir -p "$out"
work=$(mktemp -d)
display=:77
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
sleep 2

# The workbench: a sample study loaded and its profile drawn.
driver=$QUORVA_ROOT/build-screens/tools/screens/quorva_screens
cp -r "$QUORVA_ROOT/Docus" "$(dirname "$driver")/"
"$driver" "$work" 10000 &
shown=$!
sleep 6
window=$(xdotool search --name "Cálculo de perfiles" | head -n 1)
import -window "$window" "$out/perfil.png"
wait "$shown"

# The same study's report ("Informe") in the report view.
"$driver" "$work" 10000 informe &
shown=$!
sleep 6
window=$(xdotool search --name "Cálculo de perfiles" | head -n 1)
import -window "$window" -type TrueColor -depth 8 "PNG24:$out/informe.png"
wait "$shown"

# The client on the sample study's header: past the instructions, the first question.
cp "$QUORVA_ROOT/build-screens/client/QUORVA31Cliente" "$work/"
printf '[Archivos]\r\nArchivo=Respuestas.txt\r\n' > "$work/QUORVA31Cliente.INI"
(cd "$work" && ./QUORVA31Cliente) &
client=$!
sleep 4
window=$(xdotool search --name "Presentación" | head -n 1)
xdotool windowfocus --sync "$window" key Return
sleep 2
window=$(xdotool search --name "Cliente para responder" | head -n 1)
import -window "$window" "$out/cliente.png"
kill $client 2>/dev/null || true
echo "Capturas en $out"
