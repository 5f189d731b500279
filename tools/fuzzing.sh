#!/usr/bin/env bash
# Builds the fuzz targets and runs one of them on a corpus that lasts from
# run to run. Sourced by .ci/run and tools/fuzz.sh.
#
# Each target's working corpus lives outside the clone, in
# $QUORVA_FUZZ_CORPUS/<target> (default /var/cache/quorva-fuzz), so that what
# one run learns is where the next one starts. The committed seeds in
# fuzz/corpus/<target> are only read. After each run the working corpus is
# merged down to the inputs that add coverage.

QUORVA_ROOT=${QUORVA_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
QUORVA_FUZZ_BUILD=${QUORVA_FUZZ_BUILD:-$QUORVA_ROOT/build-fuzz}
QUORVA_FUZZ_CORPUS=${QUORVA_FUZZ_CORPUS:-/var/cache/quorva-fuzz}

# Inputs larger than this slow a target down more than they teach it.
declare -A QUORVA_FUZZ_MAX_LEN=([fuzz_rtf]=8192 [fuzz_rtf_import]=8192 [fuzz_report]=16384 [fuzz_html]=8192)

quorva_fuzz_build() {
  cmake -S "$QUORVA_ROOT" -B "$QUORVA_FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUORVA_FUZZ=ON -DQUORVA_TESTS=OFF -DQUORVA_BENCH=OFF
  cmake --build "$QUORVA_FUZZ_BUILD"
}

# quorva_fuzz_target NAME SECONDS: runs the target, then merges its corpus.
# On a crash prints the log's end and the reproducer, and returns 1.
quorva_fuzz_target() {
  local name=$1 seconds=$2
  local bin=$QUORVA_FUZZ_BUILD/fuzz/$name
  local work=$QUORVA_FUZZ_CORPUS/$name
  local seeds=$QUORVA_ROOT/fuzz/corpus/$name
  local out=$QUORVA_FUZZ_BUILD/out/$name
  mkdir -p "$work" "$out"
  rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$out/")
  [ -f "$QUORVA_ROOT/fuzz/$name.dict" ] && args+=("-dict=$QUORVA_ROOT/fuzz/$name.dict")
  [ -n "${QUORVA_FUZZ_MAX_LEN[$name]:-}" ] && args+=("-max_len=${QUORVA_FUZZ_MAX_LEN[$name]}")
  local dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local log=$out/run.log
  echo "--- $name (${seconds}s, $(find "$work" -type f | wc -l) inputs kept from earlier runs)"
  if ! "$bin" "${args[@]}" "${dirs[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    local a
    for a in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
      [ -f "$a" ] || continue
      echo "Reproducer $(basename "$a") ($(stat -c %s "$a") bytes), base64:"
      head -c 4096 "$a" | base64
    done
    echo "FAILED: fuzz target $name"
    return 1
  fi
  tail -n 2 "$log"
  # Keep only what adds coverage.
  local merged
  merged=$(mktemp -d "$QUORVA_FUZZ_CORPUS/.merge-$name.XXXXXX")
  if "$bin" -merge=1 -rss_limit_mb=2048 -timeout=10 "$merged" "$work" >"$out/merge.log" 2>&1; then
    rm -rf "$work" && mv "$merged" "$work"
  else
    rm -rf "$merged"
  fi
  return 0
}

# quorva_fuzz_targets SECONDS JOBS NAME...: runs the targets JOBS at a time,
# each for SECONDS on a core of its own, and prints each one's report in
# order. Returns 1 when any target failed.
quorva_fuzz_targets() {
  local seconds=$1 jobs=$2
  shift 2
  local reports
  reports=$(mktemp -d)
  local i=0 name pids=() failed=0
  for name in "$@"; do
    quorva_fuzz_target "$name" "$seconds" >"$reports/$i.$name" 2>&1 &
    pids+=($!)
    i=$(( i + 1 ))
    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  done
  local p
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  local r
  for r in $(ls "$reports" | sort -n); do cat "$reports/$r"; done
  rm -rf "$reports"
  return "$failed"
}
