#!/usr/bin/env bash
# Runs one test program against a throw-away PostgreSQL server of its own,
# removed afterwards. Where no server can be started here the test is
# skipped (exit 77), never failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
start_server="$here/../../scripts/test-server.sh"
folder=$(mktemp -d /tmp/mirelto-pg.XXXXXX)
if ! bash "$start_server" start "$folder" >/dev/null 2>"$folder.log"; then
  echo "no PostgreSQL test server could be started here:" >&2
  cat "$folder.log" "$folder/initdb.log" "$folder/server.log" >&2 2>/dev/null
  bash "$start_server" stop "$folder" >/dev/null 2>&1
  rm -f "$folder.log"
  exit 77
fi
rm -f "$folder.log"
trap 'bash "$start_server" stop "$folder" >/dev/null 2>&1' EXIT
export MIRELTO_TEST_SERVER="$folder" MIRELTO_TEST_DATABASE=mirelto_test MIRELTO_TEST_USER=mirelto
"$@"
