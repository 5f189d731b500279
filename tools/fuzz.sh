#!/usr/bin/env bash
# Runs one fuzz target for longer than CI does, on the same lasting corpus.
#   tools/fuzz.sh fuzz_rtf 10     (ten minutes)
set -euo pipefail
[ $# -eq 2 ] || { echo "uso: $0 OBJETIVO MINUTOS" >&2; exit 2; }
source "$(dirname "$0")/fuzzing.sh"
[ -f "$QUORVA_ROOT/fuzz/$1.cpp" ] || { echo "No existe el objetivo $1" >&2; exit 2; }
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/quorva-ccache}
quorva_fuzz_build
quorva_fuzz_target "$1" $(( $2 * 60 ))
