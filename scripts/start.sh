#!/usr/bin/env bash
# Installs what is missing, builds Tessel and starts the workbench.
# Arguments are passed to the workbench (a project file to open); with none,
# it opens the complete example, started in the example's folder because a
# project names its object file without a folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
if [ $# -eq 0 ]; then
  cd "$root/build/examples/hello"
  exec "$root/build/app/tessel" hello.llp
fi
exec "$root/build/app/tessel" "$@"
