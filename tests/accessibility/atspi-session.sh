#!/usr/bin/env bash
# Runs a command where a screen reader could listen: on a display of its
# own (Xvfb) and a session bus of its own (dbus-run-session) with the
# accessibility bus and its registry on it. Used by the AT-SPI reader and
# by the Qt test of the events the views send, which Qt hands out only
# while its accessibility bridge is on that bus.
# Usage: atspi-session.sh COMMAND [ARGUMENT...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# Inside the session bus: the accessibility bus first, then the command.
if [ "${1-}" = --on-session-bus ]; then
  shift
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  for _ in $(seq 1 600); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && exec "$@"
    kill -0 "$launcher" 2>/dev/null || { echo "at-spi-bus-launcher stopped" >&2; exit 1; }
    sleep 0.1
  done
  echo "the accessibility bus did not start" >&2
  exit 1
fi

scratch=$(mktemp -d)
xvfb= session=
# The session's group holds what the buses started (the registry among
# them): it goes with the session, whatever the command left running.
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

setsid dbus-run-session -- "$here/atspi-session.sh" --on-session-bus "$@" &
session=$!
wait "$session"
