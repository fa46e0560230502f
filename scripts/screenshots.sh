#!/usr/bin/env bash
# Renders every window of the workbench at the design font (Tahoma 8) and
# at wider ones (DejaVu Sans 9 and 10), checks that no text is cut, and
# leaves a PNG of each in build/screenshots/ for a look by eye. Uses the
# test build in build/ (configured as test.sh does if it is not yet) and
# builds only the test that draws the windows. The machine must be set up
# (setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_WERROR=ON >/dev/null
cmake --build "$build" --target LooksTest
rm -rf "$build/screenshots"  # only this run's pictures
status=0
ctest --test-dir "$build" -R '^gui\.LooksTest$' --output-on-failure || status=$?
echo "Pictures of every window: $build/screenshots/"
exit $status
