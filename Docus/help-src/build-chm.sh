#!/usr/bin/env bash
# Compiles the help sources of this folder (UTF-8) into ../quorva31.chm with
# chmcmd (Debian package fp-utils). Non-ASCII characters become numeric HTML
# entities first, so that every help viewer shows them whatever its code page.
# The pages are named .html: some viewers take a page's type from the
# desktop's MIME database, which on current Linux desktops also lists ".htm"
# under XHTML, and then show such a page as its source text.
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
out=${1:-$src/../quorva31.chm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$src"/*.html "$src"/*.hhc "$src"/*.hhk "$src"/*.css "$src"/*.hhp; do
  perl -CSD -pe 's/([^\x00-\x7F])/sprintf("&#%d;", ord($1))/ge' "$f" > "$work/$(basename "$f")"
done
(cd "$work" && chmcmd --verbosity 0 quorva31.hhp > chmcmd.log 2>&1) || { cat "$work/chmcmd.log"; exit 1; }
cp "$work/quorva31.chm" "$out"
