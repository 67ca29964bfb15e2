#!/usr/bin/env bash
# The screen-reader walk (atspi-walk.py) on a desktop of its own: a virtual X
# server, a session bus and the accessibility bus. Skipped (77), with the
# reason, where one of them is missing or does not start.
# Usage: atspi-walk.sh PATH_TO_atspi_windows
set -u
helper=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3

skip() {
  echo "SKIP: $*"
  exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed"
[ -x "$launcher" ] || skip "at-spi2-core is not installed ($launcher)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and writes its number.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

# Within a session bus of its own: the accessibility bus, then the walk.
dbus-run-session -- bash -c '
  "$1" --launch-immediately >"$2/bus.log" 2>&1 &
  for _ in $(seq 50); do
    if gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
         --method org.a11y.Bus.GetAddress >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ -z "${ready:-}" ]; then
    echo "SKIP: the accessibility bus did not start: $(tail -n 3 "$2/bus.log")"
    exit 77
  fi
  "$3" "$4/atspi-walk.py" "$5"
' walk "$launcher" "$work" "$python" "$here" "$helper"
exit $?
