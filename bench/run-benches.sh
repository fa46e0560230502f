#!/usr/bin/env bash
# Runs every bench program of a build: run-benches.sh BUILD_DIR
# Each prints its ratios beside their targets and fails when one is over;
# this fails when any bench does, after running them all.
set -uo pipefail
bin=${1:?usage: run-benches.sh BUILD_DIR}/bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=()
ran=0
for program in "$bin"/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  ran=$((ran + 1))
  "$program" || failed+=("$name")
done
[ "$ran" -gt 0 ] || { echo "no bench programs in $bin" >&2; exit 1; }
if [ ${#failed[@]} -gt 0 ]; then
  echo "benches over their targets: ${failed[*]} ($((ran - ${#failed[@]})) of $ran passed)"
  exit 1
fi
echo "benches: all $ran within their targets"
