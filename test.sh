#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
quorva_install
quorva_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$QUORVA_BUILD" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
