#!/usr/bin/env bash
# Installs what is missing, builds Tessel and runs every test: the whole
# suite, the core again under AddressSanitizer and UBSan, and each fuzzer
# for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${TESSEL_FUZZ_SECONDS:-30}
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2

# The core once more with the sanitizers, built by clang for libFuzzer.
asan="$root/build-asan"
CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_GUI=OFF -DTESSEL_BENCH=OFF -DTESSEL_SANITIZE=ON -DTESSEL_FUZZ=ON >/dev/null
cmake --build "$asan"
# The wine run gains nothing from the sanitizers and costs a minute.
ctest --test-dir "$asan" --output-on-failure -j2 -E EndToEnd

"$root/fuzz/run-fuzzers.sh" "$asan/fuzz" "$fuzz_seconds"
