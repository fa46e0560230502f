#!/usr/bin/env bash
# Installs the build into a scratch prefix and tries what was installed:
# every file in its place, a valid desktop entry and MIME type, the command
# line program on the installed example, and the workbench starting up.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tessel bin/tessel-cli bin/tessel-open share/tessel/Tessel.chm \
            share/tessel/examples/hello/hello.llp share/tessel/examples/hello/hello.obj \
            share/tessel/examples/hello/hello.asm share/tessel/examples/unfinished/unfinished.llp \
            share/applications/tessel.desktop share/mime/packages/tessel-project.xml \
            share/icons/hicolor/scalable/apps/tessel.svg; do
  [ -e "$prefix/$file" ] || fail "missing $file"
done

desktop-file-validate "$prefix/share/applications/tessel.desktop" || fail "invalid desktop entry"
update-mime-database "$prefix/share/mime" || fail "invalid MIME type"
grep -q "application/x-tessel-project:\*\.llp" "$prefix/share/mime/globs" || fail "*.llp is not a Tessel project"

examples=$prefix/share/tessel/examples
"$prefix/bin/tessel-cli" check "$examples/hello/hello.llp" || fail "the installed example has findings"
status=0
"$prefix/bin/tessel-cli" check "$examples/unfinished/unfinished.llp" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "the unfinished example should have findings"

# The opener starts the workbench in the project's folder with the project's
# full path, whatever relative paths it was given (a stand-in records them).
stand_in=$prefix/stand-in
mkdir -p "$stand_in/bin"
cp "$prefix/bin/tessel-open" "$stand_in/bin/"
printf '#!/bin/sh\nprintf "%%s\\n%%s\\n" "$PWD" "$*" > "%s/started"\n' "$stand_in" > "$stand_in/bin/tessel"
chmod +x "$stand_in/bin/tessel"
(cd "$prefix" && stand-in/bin/tessel-open share/tessel/examples/hello/hello.llp)
expected=$(printf '%s\n%s' "$examples/hello" "$examples/hello/hello.llp")
[ "$(cat "$stand_in/started")" = "$expected" ] || fail "the opener started: $(cat "$stand_in/started")"

# The installed workbench opens the example as a double click does, and keeps running;
# the opener is called by a relative path with a relative project path too.
status=0
(cd "$prefix" && QT_QPA_PLATFORM=offscreen timeout 5 bin/tessel-open share/tessel/examples/hello/hello.llp) || status=$?
[ "$status" -eq 124 ] || fail "the installed workbench did not keep running (status $status)"
echo "install: all files in place, desktop entry and MIME type valid, example checked, workbench started"
