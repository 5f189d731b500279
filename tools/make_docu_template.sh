#!/usr/bin/env bash
# Regenerates Docus/Docu.rtf, the report template, from the item bank and the
# factor tables. Run after changing either; commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
quorva_build
"${QUORVA_BUILD:-$PWD/build}/workbench/make_docu_template" Docus/Docu.rtf
echo "Docus/Docu.rtf regenerated"
