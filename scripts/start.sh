#!/usr/bin/env bash
# Installs what is missing, builds Tessel and starts the workbench.
# Arguments are passed to the workbench (a project file to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
exec "$root/build/app/tessel" "$@"
