#!/usr/bin/env bash
# The limit for store_bench's server cases: the same statements on the same
# cards (the schemas mirelto_bench_<n>_cards that store_bench leaves on the
# server), timed by psql itself. For each case and size it prints, in
# milliseconds, the best and the median of the runs of
#   psql   psql's \timing summed over the case's statements: what a client
#          sees, rows carried over the connection included;
#   server the server's own execution time of the case's main statement,
#          nothing sent back (EXPLAIN (ANALYZE, TIMING OFF): the clock read
#          per row of TIMING ON would double a scan's time).
# Usage (run store_bench with the same settings first):
#   MIRELTO_BENCH_SERVER=/tmp/pg MIRELTO_BENCH_DATABASE=mirelto_test \
#   MIRELTO_BENCH_USER=mirelto [MIRELTO_BENCH_PORT=5432] bash bench/server-limit.sh [runs]
set -euo pipefail
host=${MIRELTO_BENCH_SERVER:?set MIRELTO_BENCH_SERVER to a socket folder or host}
database=${MIRELTO_BENCH_DATABASE:?set MIRELTO_BENCH_DATABASE}
user=${MIRELTO_BENCH_USER:?set MIRELTO_BENCH_USER}
port=${MIRELTO_BENCH_PORT:-5432}
runs=${1:-5}
inserts=10000 # cards per insert round, as store_bench
insert_runs=3
psql_cmd=(psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$user" -d "$database")
table='"儿童建卡数据库"'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The 22 vaccine dates as store_bench saves them: a month apart from the birth.
vaccine_columns=$(for v in $(seq 1 22); do printf ', "疫苗%d"' "$v"; done)
vaccine_values=$(for v in $(seq 0 21); do
  printf ", to_char(born + make_interval(months => %d), 'YYYY-MM-DD')" "$v"
done)

# best and median of the sums of every $1 consecutive numbers on stdin
best_and_median() {
  awk -v per="$1" '{ sum += $1; if (++n % per == 0) { runs[++r] = sum; sum = 0 } }
    END {
      for (i = 1; i <= r; ++i) for (j = i + 1; j <= r; ++j)
        if (runs[j] < runs[i]) { t = runs[i]; runs[i] = runs[j]; runs[j] = t }
      printf "%10.2f %10.2f", runs[1], runs[int((r + 1) / 2)]
    }'
}

# timed SCHEMA STATEMENTS_PER_RUN SETUP STATEMENTS: psql's \timing, summed per run.
timed() {
  local schema=$1 per=$2 setup=$3 statements=$4
  {
    printf 'SET search_path TO "%s";\n%s\n\\o /dev/null\n\\timing on\n' "$schema" "$setup"
    for _ in $(seq "$runs"); do printf '%s\n' "$statements"; done
  } | "${psql_cmd[@]}" | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' | best_and_median "$per"
}

# on_server SCHEMA SETUP STATEMENT: the server's execution time of one statement.
on_server() {
  local schema=$1 setup=$2 statement=$3
  {
    printf 'SET search_path TO "%s";\n%s\n' "$schema" "$setup"
    for _ in $(seq "$runs"); do printf 'EXPLAIN (ANALYZE, TIMING OFF) %s\n' "$statement"; done
  } | "${psql_cmd[@]}" -At | sed -n 's/^Execution Time: \([0-9.]*\) ms/\1/p' |
    best_and_median 1
}

report() { printf '%-20s %8s %-7s %s\n' "$1" "$2" "$3" "$4"; }

# A case that reads: the row ids of its result, then the first record of it.
# ORDER is empty for the whole table, which the store reads unordered.
reading_case() {
  local name=$1 cards=$2 schema=$3 where=$4 order=$5 setup=$6
  local ids="SELECT rowid FROM $table $where $order"
  local first="SELECT min(rowid) AS first FROM $table $where \\gset"
  local row="SELECT * FROM $table WHERE rowid = :first;"
  report "$name" "$cards" psql "$(timed "$schema" 2 "$setup
$first" "$ids;
$row")"
  report "$name" "$cards" server "$(on_server "$schema" "$setup" "$ids;")"
}

# $inserts cards saved one statement each, as QPSQL sends them: one
# prepared insert, executed with the values of each card, in one transaction.
insert_case() {
  local cards=$1 schema=$2
  local executes=$work/executes.sql
  "${psql_cmd[@]}" -At -o "$executes" <<EOF
SELECT format('EXECUTE save_card(%s, %L, %L, %L, %L, %L' || repeat(', %L', 22) || ');',
              g + 1, '父' || (g % 20000), '童' || (g % 50000), '第' || (g % 1000) || '村',
              CASE WHEN g % 2 = 0 THEN '男' ELSE '女' END,
              to_char(born, 'YYYY-MM-DD') $vaccine_values)
FROM generate_series($cards, $cards + $inserts - 1) AS g,
     LATERAL (SELECT date '2000-01-01' + g % 3650 AS born) AS b
ORDER BY g;
EOF
  local marks
  marks=$(for p in $(seq 1 28); do printf '$%d, ' "$p"; done)
  local totals=()
  for _ in $(seq "$insert_runs"); do
    totals+=("$({
      printf 'SET search_path TO "%s";\n' "$schema"
      printf 'PREPARE save_card AS INSERT INTO %s ("编号", "父名", "姓名", "住址", "性别", "出生日期"%s) VALUES (%s) RETURNING rowid;\n' \
        "$table" "$vaccine_columns" "${marks%, }"
      printf '\\o /dev/null\n\\timing on\nBEGIN;\n\\i %s\nCOMMIT;\n\\timing off\n' "$executes"
      printf 'DELETE FROM %s WHERE "编号" > %d;\nVACUUM %s;\n' "$table" "$cards" "$table"
    } | "${psql_cmd[@]}" | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' | awk '{ s += $1 } END { print s }')")
  done
  report "insert-$inserts" "$cards" psql "$(printf '%s\n' "${totals[@]}" | best_and_median 1)"
}

report case cards limit "      best     median  (ms)"
for cards in 100000 1000000; do
  schema="mirelto_bench_${cards}_cards"
  if [ -z "$(echo "SELECT 1 FROM pg_namespace WHERE nspname = :'schema'" |
    "${psql_cmd[@]}" -At -v schema="$schema")" ]; then
    echo "no schema $schema: run store_bench with the same settings first" >&2
    continue
  fi
  report count "$cards" psql "$(timed "$schema" 1 "" "SELECT count(*) FROM $table;")"
  report count "$cards" server "$(on_server "$schema" "" "SELECT count(*) FROM $table;")"
  reading_case open "$cards" "$schema" "" "" ""
  by_id="ORDER BY rowid"
  reading_case query-number "$cards" "$schema" "WHERE \"编号\" = :value" "$by_id" \
    "\\set value $((cards / 2))"
  reading_case query-birth "$cards" "$schema" "WHERE \"出生日期\" = :'value'" "$by_id" \
    "\\set value 2005-03-21"
  reading_case query-child "$cards" "$schema" "WHERE \"姓名\" = :'value'" "$by_id" \
    "\\set value 童4321"
  reading_case query-address-scan "$cards" "$schema" "WHERE \"住址\" = :'value'" "$by_id" \
    "\\set value 第123村"
  insert_case "$cards" "$schema"
done
