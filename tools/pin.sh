#!/bin/sh
# pin.sh N COMMAND...: runs COMMAND on the first N processors this process may
# use (not processors 0..N-1, which a container or a pinned run may not own).
set -eu
n=$1
shift
cpus=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
  while IFS=- read -r a b; do seq "$a" "${b:-$a}"; done | head -n "$n" | paste -sd, -)
exec taskset -c "$cpus" "$@"
