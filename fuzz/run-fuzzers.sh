#!/usr/bin/env bash
# Runs each fuzzer for a bounded time from its seeds: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
bin=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(cd "$here/../tests/data/coff-corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # name, seed folders...
  local name=$1; shift
  mkdir -p "$work/$name"
  echo "fuzzing $name for ${seconds}s"
  "$bin/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work/$name" "$@" 2>"$work/$name.log" \
    || { tail -40 "$work/$name.log"; return 1; }
  grep -E "stat::number_of_executed_units|Done" "$work/$name.log" | tail -2
}

run coff_reader_fuzz "$corpus"
run coff_views_fuzz "$corpus"
run project_loader_fuzz "$here/seeds/projects"
echo "fuzzers: 3 passed, 0 failed"
