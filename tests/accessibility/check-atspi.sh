#!/usr/bin/env bash
# Reads the workbench as a screen reader does, over the accessibility bus
# (AT-SPI): the workbench on a copy of the example project, in a session of
# its own (atspi-session.sh), read with pyatspi.
# Usage: check-atspi.sh WORKBENCH PROJECT_FOLDER
set -euo pipefail

workbench=$(realpath "$1")
project_folder=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp -r "$project_folder" "$scratch/project"
project=$(ls "$scratch"/project/*.llp | head -n1)

# Debian's own python: pyatspi is a Debian package, not one of pip's.
"$here/atspi-session.sh" /usr/bin/python3 "$here/read-cells.py" "$workbench" "$project"
