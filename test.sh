#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# QUORVA_SANITIZE=1 ./test.sh: the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, into build-san/), as CI runs them.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
quorva_install
quorva_build
quorva_test_env
# One test more than the cores: the desktop tests, one at a time beside the
# others, spend half their time waiting for the display.
ctest --test-dir "$QUORVA_BUILD" --output-on-failure --timeout 300 -j "$(( $(nproc) + 1 ))" "$@"
