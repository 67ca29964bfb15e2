#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: its cluster, its socket and
# its log live in one folder, it listens on that folder's Unix socket only
# (and on 127.0.0.1, port MIRELTO_TEST_SERVER_TCP_PORT, where that is set),
# and `stop` removes it all.
#   test-server.sh start FOLDER   prints the folder once the server answers
#   test-server.sh restart FOLDER fast|immediate   restarts it under its clients
#   test-server.sh halt FOLDER    stops it, keeping its cluster, as a server gone away
#   test-server.sh resume FOLDER  starts a halted one again
#   test-server.sh freeze|thaw FOLDER   stops and continues its processes (SIGSTOP,
#                                 SIGCONT), as a server that no longer answers
#   test-server.sh block|unblock FOLDER   drops every packet to and from its TCP
#                                 port, as a network gone away; only inside a
#                                 network namespace of the caller's own
#   test-server.sh stop FOLDER
set -euo pipefail
action=${1:?start or stop}
folder=${2:?folder}
bin=/usr/lib/postgresql/15/bin

# The server refuses to run as root; as root it runs as the postgres user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
fi

# The addresses it listens on: the socket folder's only, unless asked.
listen="listen_addresses=''"
if [ -n "${MIRELTO_TEST_SERVER_TCP_PORT:-}" ]; then
  listen="listen_addresses='127.0.0.1' -p ${MIRELTO_TEST_SERVER_TCP_PORT}"
  export PGPORT=$MIRELTO_TEST_SERVER_TCP_PORT # its socket file is named after the port too
fi

case "$action" in
start)
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$folder"; fi
  chmod 700 "$folder"
  "${as_owner[@]}" "$bin/initdb" -D "$folder/data" -U mirelto --auth=trust \
    --encoding=UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1
  # The role pw_desk must give its password, so the tests can try
  # ~/.pgpass and a wrong password; every other role is trusted.
  printf 'local all pw_desk scram-sha-256\n%s\n' "$(cat "$folder/data/pg_hba.conf")" \
    >"$folder/data/pg_hba.conf.new"
  mv "$folder/data/pg_hba.conf.new" "$folder/data/pg_hba.conf"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$folder/data/pg_hba.conf"; fi
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
    -o "-k $folder -c $listen -c fsync=off -c max_connections=200" start >/dev/null
  # The socket folder must be reachable by the tests' own user.
  chmod 711 "$folder"
  "${as_owner[@]}" "$bin/createdb" -h "$folder" -U mirelto mirelto_test
  echo "$folder"
  ;;
restart)
  mode=${3:-fast}
  # The options it was started with are kept by the server and used again.
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -m "$mode" -w -t 60 \
    restart >/dev/null
  ;;
halt)
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null
  ;;
resume)
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
    -o "-k $folder -c $listen -c fsync=off -c max_connections=200" start >/dev/null
  ;;
block | unblock)
  # Never the machine's own network: the rules go only into a namespace
  # that is not the first process's.
  if [ "$(readlink /proc/self/ns/net)" = "$(readlink /proc/1/ns/net)" ]; then
    echo "$action: not inside a network namespace of its own" >&2
    exit 3
  fi
  port=${MIRELTO_TEST_SERVER_TCP_PORT:?MIRELTO_TEST_SERVER_TCP_PORT not set}
  if [ "$action" = block ]; then
    nft add table inet mirelto_block
    nft add chain inet mirelto_block input '{ type filter hook input priority 0; }'
    nft add rule inet mirelto_block input tcp dport "$port" drop
    nft add rule inet mirelto_block input tcp sport "$port" drop
  else
    nft delete table inet mirelto_block
  fi
  ;;
freeze | thaw)
  signal=STOP
  if [ "$action" = thaw ]; then signal=CONT; fi
  # The server's own processes only: its postmaster (first line of its pid
  # file) and that process's children.
  main=$(head -n 1 "$folder/data/postmaster.pid")
  kill -s "$signal" "$main" $(ps -o pid= --ppid "$main")
  ;;
stop)
  if [ -d "$folder/data" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
  ;;
*)
  echo "usage: $0 start|restart|halt|resume|freeze|thaw|block|unblock|stop FOLDER" >&2
  exit 2
  ;;
esac
