#!/usr/bin/env bash
# Rewrites the committed golden pictures (tests/data/golden/*.png) from the
# painting tests: runs them with QUORVA_UPDATE_GOLDENS=1, under which every
# golden test writes its picture over its golden instead of comparing.
# Usage: tools/update_goldens.sh [build folder]   (default: build)
# Look at the changed pictures (git diff --stat tests/data/golden) before
# committing them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
[ -d "$build" ] || { echo "no build folder: $build" >&2; exit 1; }
build=$(cd "$build" && pwd)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QUORVA_UPDATE_GOLDENS=1 QUORVA_TEST_OUT="$out" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

program=$(find "$build" -type f -name test_richtext_paint -perm -u+x | head -n 1)
if [ -n "$program" ]; then
  "$program"
else
  ctest --test-dir "$build" -R 'test_richtext_paint|Golden' --output-on-failure
fi
git -C "$root" status --short -- tests/data/golden
