#!/usr/bin/env bash
# Times a cold CI run: clones this checkout (its HEAD, or REF) into a
# temporary folder, gives it an empty compiler cache and an empty fuzz
# corpus, runs `bash .ci/run` pinned to CORES cores (default 2, the last ones
# of the machine) and prints the wall time of every stage CI announces with
# "=== ", then the total. Removes what it made.
#
#   tools/ci-time.sh [CORES] [REF]
#
# The full log stays in $QUORVA_CI_TIME_LOG when that is set.
set -uo pipefail

cores=${1:-2}
ref=${2:-HEAD}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
total_cores=$(nproc --all)
if [ "$cores" -gt "$total_cores" ]; then
  echo "ci-time: esta máquina tiene $total_cores núcleos" >&2
  exit 2
fi
first=$(( total_cores - cores ))
cpus="$first-$(( total_cores - 1 ))"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorva-ci-time.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
git clone -q --no-hardlinks "$root" "$tmp/src" || exit 2
git -C "$tmp/src" checkout -q "$(git -C "$root" rev-parse "$ref")" || exit 2
mkdir -p "$tmp/ccache" "$tmp/corpus" || exit 2
log=${QUORVA_CI_TIME_LOG:-$tmp/ci.log}

echo "ci-time: $(git -C "$tmp/src" log -1 --format='%h %s') on cores $cpus"
start=$(date +%s)
(
  cd "$tmp/src" || exit 2
  export CCACHE_DIR=$tmp/ccache QUORVA_FUZZ_CORPUS=$tmp/corpus
  taskset -c "$cpus" bash .ci/run 2>&1
  echo "=== exit $?"
) | while IFS= read -r line; do
  printf '%s\t%s\n' "$(( $(date +%s) - start ))" "$line"
done >"$log"
end=$(date +%s)

# One row per "=== " line: from it to the next one.
status=$(grep -P '^\d+\t=== exit ' "$log" | tail -n 1 | sed 's/.*=== exit //')
printf '\n| stage | minutes |\n|---|---|\n'
grep -P '^\d+\t=== ' "$log" | awk -F'\t' -v end="$end" -v start="$start" '
  { t[NR] = $1; name[NR] = substr($2, 5) }
  END {
    for (i = 1; i <= NR; ++i) {
      if (name[i] ~ /^exit / || name[i] == "CI passed") continue
      stop = (i < NR) ? t[i + 1] : end - start
      printf "| %s | %.1f |\n", name[i], (stop - t[i]) / 60
    }
  }'
awk -v s="$(( end - start ))" 'BEGIN { printf "| total | %.1f |\n", s / 60 }'
echo "ci-time: .ci/run exited with ${status:-?}"
[ "${status:-1}" = 0 ] || { grep -P '^\d+\t' "$log" | tail -n 40 | cut -f2-; exit 1; }
