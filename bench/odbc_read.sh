#!/usr/bin/env bash
# The ODBC read benchmark: starts a throwaway PostgreSQL cluster, loads 1,000,000 rows of a
# 10-column table, reads them through the ODBC driver and with psql's \copy, and stops the cluster.
#   bench/odbc_read.sh [build-dir]     (default build/bench, a Release build of bench_odbc_read)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
rows=${KESTREL_BENCH_ROWS:-1000000}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build" -j 2 --target bench_odbc_read

state=$(mktemp -d)
trap '"$root/tests/odbc/pg_server.sh" stop "$state"; rm -rf "$state"' EXIT
"$root/tests/odbc/pg_server.sh" start "$state"
set -a
# shellcheck disable=SC1091
. "$state/pg.env"
set +a
"$KESTREL_PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 <<SQL
create table bench_rows (
  id integer primary key, code varchar(20), name varchar(60), amount numeric(14,2), ratio double precision,
  qty smallint, big bigint, created timestamp, flag boolean, note char(10));
insert into bench_rows
  select n, 'C' || n, 'Name of row ' || n || ' čšž', n * 1.25, n / 7.0, n % 30000, n::bigint * 1000003,
         timestamp '2020-01-01' + n * interval '1 second', n % 2 = 0, 'n' || (n % 1000)
  from generate_series(1, $rows) n;
vacuum analyze bench_rows;
SQL
"$build/bench/bench_odbc_read" bench_rows 3
