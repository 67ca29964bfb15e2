#!/usr/bin/env bash
# Runs one test program against a throw-away PostgreSQL server: in a database
# of its own on the server that shared-test-server.sh started for this ctest
# run (MIRELTO_SHARED_TEST_SERVER names its note), or, without one, on a
# server of its own. Either is removed afterwards. Where no server can be
# started here the test is skipped (exit 77), never failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
start_server="$here/../../scripts/test-server.sh"
note=${MIRELTO_SHARED_TEST_SERVER:-}

if [ -n "$note" ] && [ -f "$note" ]; then
  folder=$(sed -n 's/^folder=//p' "$note")
  if [ -z "$folder" ]; then
    cat "$note" >&2
    exit 77
  fi
  # Unique among the run's processes even if a killed test left its database.
  database="t$$_$(date +%s%N)"
  if ! createdb -h "$folder" -U mirelto "$database"; then
    echo "the shared test server at $folder does not answer" >&2
    exit 1
  fi
  trap 'dropdb -h "$folder" -U mirelto --force "$database" >/dev/null 2>&1' EXIT
else
  folder=$(mktemp -d /tmp/mirelto-pg.XXXXXX)
  if ! bash "$start_server" start "$folder" >/dev/null 2>"$folder.log"; then
    echo "no PostgreSQL test server could be started here:" >&2
    cat "$folder.log" "$folder/initdb.log" "$folder/server.log" >&2 2>/dev/null
    bash "$start_server" stop "$folder" >/dev/null 2>&1
    rm -f "$folder.log"
    exit 77
  fi
  rm -f "$folder.log"
  database=mirelto_test
  trap 'bash "$start_server" stop "$folder" >/dev/null 2>&1' EXIT
fi
export MIRELTO_TEST_SERVER="$folder" MIRELTO_TEST_DATABASE="$database" MIRELTO_TEST_USER=mirelto
"$@"
