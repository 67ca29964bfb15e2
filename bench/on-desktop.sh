#!/usr/bin/env bash
# Runs a window benchmark on a desktop of its own: a virtual X server and a
# window manager (Openbox), so the window is mapped, placed and painted as on
# a clinic's screen. Usage: bash bench/on-desktop.sh ./build-release/bin/duelist_window_bench
set -euo pipefail
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh --tests)" >&2; exit 1; }
done
folder=$(mktemp -d)
display=:$((200 + RANDOM % 600))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$folder/x.log" 2>&1 &
x=$!
cleanup() {
  kill "${wm:-}" 2>/dev/null || true
  kill "$x" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
DISPLAY=$display HOME=$folder openbox >"$folder/wm.log" 2>&1 &
wm=$!
sleep 0.5
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
