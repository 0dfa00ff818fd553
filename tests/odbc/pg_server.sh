#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on a free loopback port, for the ODBC tests and the benchmark.
#   pg_server.sh start STATE_DIR   creates and starts it; writes STATE_DIR/pg.env (PGHOST, PGPORT,
#                                  PGUSER, PGPASSWORD, PGDATABASE, and where the cluster lives)
#   pg_server.sh stop STATE_DIR    stops it and removes its files
# The server refuses to run as root, so under root it runs as the user "postgres" (or "nobody").
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state directory}
bin=${KESTREL_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$bin/initdb" ] || { echo "pg_server.sh: PostgreSQL server binaries not found (install the package postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state/pg.env" ] || return 0
  # shellcheck disable=SC1091
  . "$state/pg.env"
  owner=$KESTREL_PG_OWNER
  cd /
  if [ -d "$KESTREL_PG_ROOT/data" ]; then
    as_owner "$bin/pg_ctl" -D "$KESTREL_PG_ROOT/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$KESTREL_PG_ROOT"
  rm -f "$state/pg.env"
}

case $cmd in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac

mkdir -p "$state"
stop  # a cluster left over by an interrupted run
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
fi
root=$(mktemp -d /tmp/kestrel-pg.XXXXXX)
chmod 755 "$root"
[ "$(id -u)" -eq 0 ] && chown "$owner" "$root"
cd "$root"  # the server's tools want a working folder their user can enter
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
as_owner sh -c "umask 077; printf '%s\n' '$password' > '$root/pwfile'"
if ! as_owner "$bin/initdb" -D "$root/data" -U kestrel --pwfile="$root/pwfile" -A scram-sha-256 -E UTF8 \
      --locale=C.UTF-8 --no-sync >"$root/initdb.log" 2>&1; then
  cat "$root/initdb.log" >&2
  rm -rf "$root"
  exit 1
fi
as_owner rm -f "$root/pwfile"

# Try a few random ports; another cluster (the other build's tests) may hold one.
started=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
  port=$((20000 + RANDOM % 40000))
  if as_owner "$bin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$root -c fsync=off \
           -c synchronous_commit=off -c full_page_writes=off" start >/dev/null 2>&1; then
    started=$port
    break
  fi
done
if [ -z "$started" ]; then
  echo "pg_server.sh: the PostgreSQL server did not start; its log:" >&2
  cat "$root/server.log" >&2 || true
  rm -rf "$root"
  exit 1
fi
PGPASSWORD=$password "$bin/psql" -h 127.0.0.1 -p "$port" -U kestrel -d postgres -qAt \
  -c "create database kestrel_test encoding 'UTF8' template template0" >/dev/null
cat >"$state/pg.env" <<ENV
PGHOST=127.0.0.1
PGPORT=$port
PGUSER=kestrel
PGPASSWORD=$password
PGDATABASE=kestrel_test
KESTREL_PG_ROOT=$root
KESTREL_PG_OWNER=$owner
KESTREL_PG_BIN=$bin
ENV
chmod 600 "$state/pg.env"
echo "PostgreSQL started on 127.0.0.1:$port ($root)"
