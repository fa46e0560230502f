#!/usr/bin/env bash
# Installs what is missing, builds the workbench with its example projects
# and help, and starts it: start.sh [PROJECT.llp]. A project is opened from
# its own folder, where its object file lies (a project names that file
# without a folder); with no argument the complete example is opened.
# The build is kept in build-app/, apart from the test command's build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-app
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTESSEL_BENCH=OFF >/dev/null
cmake --build "$build" --target tessel example_projects
exec "$build/app/tessel-open" "${1:-$build/examples/hello/hello.llp}"
