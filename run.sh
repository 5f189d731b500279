#!/usr/bin/env bash
# Installs what is missing, builds, and starts the profile workbench.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
quorva_install
quorva_build
exec "$QUORVA_BUILD/workbench/QUORVA31Perfiles" "$@"
