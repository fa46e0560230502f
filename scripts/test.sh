#!/usr/bin/env bash
# Installs what is missing, builds Tessel and runs every test: the whole
# suite, the core again under AddressSanitizer and UBSan, and each fuzzer
# for a bounded time. Both builds treat compiler warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${TESSEL_FUZZ_SECONDS:-30}
"$root/scripts/setup.sh"

# Debian installs some tools under their version's name (clang-14) and adds
# the plain name only with a further package: the plain name where there is
# one, else the newest versioned one.
find_tool() {
  if command -v "$1"; then return; fi
  local folder candidate found=()
  IFS=: read -ra folders <<<"$PATH"
  for folder in "${folders[@]}"; do
    for candidate in "$folder/$1"-[0-9]*; do
      [[ -x $candidate && ${candidate##*/} =~ ^.+-[0-9]+(\.[0-9]+)*$ ]] && found+=("${candidate##*/} $candidate")
    done
  done
  [ ${#found[@]} -gt 0 ] || { echo "$1 is not installed" >&2; return 1; }
  printf '%s\n' "${found[@]}" | sort -V | tail -1 | cut -d' ' -f2-
}

export QT_QPA_PLATFORM=offscreen
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_WERROR=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2

# The core once more with the sanitizers, built by clang for libFuzzer.
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$(find_tool clang++)" \
  -DTESSEL_GUI=OFF -DTESSEL_BENCH=OFF -DTESSEL_SANITIZE=ON -DTESSEL_FUZZ=ON -DTESSEL_WERROR=ON >/dev/null
cmake --build "$asan"
# Reports name source lines when the sanitizers find their symbolizer.
ASAN_SYMBOLIZER_PATH=$(find_tool llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH
# The wine run gains nothing from the sanitizers and costs a minute.
ctest --test-dir "$asan" --output-on-failure -j2 -E EndToEnd

"$root/fuzz/run-fuzzers.sh" "$asan/fuzz" "$fuzz_seconds"
