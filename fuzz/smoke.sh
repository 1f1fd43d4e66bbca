#!/usr/bin/env bash
# A short run of every fuzz target (10,000 executions each by default) from fresh seeds: the CI's
# check that the targets build, run and find nothing on their first inputs. Leaves nothing behind
# but the build.
#
#   fuzz/smoke.sh [EXECUTIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for source in fuzz/*.cpp; do
  target=$(basename "$source" .cpp)
  fuzzer=build/fuzz/bin/fuzz_$target
  mkdir -p "$work/$target"
  # The campaign's seeds, made the same way.
  fuzz/campaign.sh --seed "$target" "$work/$target"
  if "$fuzzer" -runs="$runs" -max_len=4096 -timeout=10 -artifact_prefix="$work/" "$work/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz_$target: $(grep -m1 -oE 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$work/$target.log")"
  else
    echo "fuzz_$target: FAILED" >&2
    tail -40 "$work/$target.log" >&2
    status=1
  fi
done
exit $status
