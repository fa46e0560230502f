#!/usr/bin/env bash
# Runs each fuzzer for a bounded time from its seeds: run-fuzzers.sh BUILD_DIR SECONDS
# Every fuzzer is run, also after one has failed; a fuzzer passes when it ends
# without a finding after running inputs. The last line counts them.
set -uo pipefail
bin=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/../tests/data/coff-corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

run() {  # name, extra options, seed folders...
  local name=$1 options=$2; shift 2
  local log=$work/$name.log
  mkdir -p "$work/$name"
  echo "fuzzing $name for ${seconds}s"
  if ! "$bin/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 $options "$work/$name" "$@" 2>"$log"; then
    tail -40 "$log"
    failed=$((failed + 1))
    return
  fi
  local units
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "${units:-0}" -gt 0 ]; then
    local rate
    rate=$(sed -n 's/^#[0-9]*[[:space:]]*DONE .* exec\/s: \([0-9]*\).*/\1/p' "$log")
    echo "$name: $units inputs run, ${rate:-?} inputs/s"
    passed=$((passed + 1))
  else
    tail -40 "$log"
    echo "$name ran no input"
    failed=$((failed + 1))
  fi
}

# The views' inputs stay small: without a bound they grow to the largest
# seed, and each costs the work of its size.
run coff_reader_fuzz "" "$corpus"
run coff_views_fuzz "-max_len=8192" "$corpus"
run project_loader_fuzz "" "$here/seeds/projects"
# Libraries stored and made by the build; projects followed by their objects.
run pe_exports_fuzz "" "$here/seeds/dlls" "$bin/seeds/dlls"
run disassembly_fuzz "" "$corpus" "$here/seeds/projects"
run load_check_fuzz "" "$bin/seeds/projects" "$here/seeds/projects"
run link_layout_fuzz "" "$corpus"
run section_edits_fuzz "-max_len=2000"
echo "fuzzers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
