#!/usr/bin/env bash
# Reads the workbench as a screen reader does, over the accessibility bus
# (AT-SPI): a display of its own (Xvfb), a session bus of its own
# (dbus-run-session) with the accessibility bus and its registry on it,
# then the workbench on a copy of the example project, read with pyatspi.
# Usage: check-atspi.sh WORKBENCH PROJECT_FOLDER
set -euo pipefail

workbench=$(realpath "$1")
project_folder=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
xvfb= session=
# The session's group holds what the buses started (the registry among
# them): it goes with the session, whatever the reader left running.
cleanup() {
  [ -n "$session" ] && kill -- "-$session" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"

cp -r "$project_folder" "$scratch/project"
project=$(ls "$scratch"/project/*.llp | head -n1)

# Debian's own python: pyatspi is a Debian package, not one of pip's.
setsid dbus-run-session -- /usr/bin/python3 "$here/read-cells.py" "$workbench" "$project" &
session=$!
wait "$session"
