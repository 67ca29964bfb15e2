#!/usr/bin/env bash
# The one throw-away PostgreSQL server of a ctest run, shared by its
# *_on_server tests (with-test-server.sh gives each a database of its own).
#   shared-test-server.sh start NOTE   starts it; NOTE names its socket folder
#   shared-test-server.sh stop NOTE    stops it and removes NOTE
# Where no server can be started here, start still succeeds and NOTE says
# why, so that the tests skip instead of failing.
set -uo pipefail
action=${1:?start or stop}
note=${2:?note file}
here=$(cd "$(dirname "$0")" && pwd)
server="$here/../../scripts/test-server.sh"

stop() {
  if [ -f "$note" ]; then
    local folder
    folder=$(sed -n 's/^folder=//p' "$note")
    if [ -n "$folder" ]; then bash "$server" stop "$folder" >/dev/null 2>&1; fi
    rm -f "$note"
  fi
}

case "$action" in
start)
  # A run that was killed leaves its server behind; it goes first.
  stop
  mkdir -p "$(dirname "$note")"
  folder=$(mktemp -d /tmp/mirelto-pg.XXXXXX)
  if bash "$server" start "$folder" >/dev/null 2>"$folder.log"; then
    echo "folder=$folder" >"$note"
    echo "test server at $folder"
  else
    {
      echo "unavailable: no PostgreSQL test server could be started here:"
      cat "$folder.log" "$folder/initdb.log" "$folder/server.log" 2>/dev/null
    } >"$note"
    bash "$server" stop "$folder" >/dev/null 2>&1
    cat "$note"
  fi
  rm -f "$folder.log"
  ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop NOTE" >&2
  exit 2
  ;;
esac
