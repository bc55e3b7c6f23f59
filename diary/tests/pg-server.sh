#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PostgreSQL 15 server for the diary's tests: its own data folder and socket folder
# under /tmp, no TCP port, passwords for every login. Run as root (as CI does), the server
# runs as "nobody", since PostgreSQL refuses to run as root.
#   pg-server.sh start STATE_FILE   starts it; STATE_FILE gets the folder, socket and pgpass
#   pg-server.sh stop STATE_FILE    stops it and removes the folder
#   pg-server.sh halt STATE_FILE    stops it at once, as a crash or a pulled cable would
#                                   (pg_ctl stop -m immediate), keeping its data
#   pg-server.sh resume STATE_FILE  starts it again on its data after halt
# Logins: verwalter (owner of the diary, creates databases), trainer_a, trainer_b.
# The tests run it without fsync (a lost test server costs nothing); VZ_PG_FSYNC=on runs it as
# a real server runs, for measuring.
set -euo pipefail
cmd=$1
state=$2
bin=/usr/lib/postgresql/15/bin

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

run_server() {
  as_server "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$1/sock' -c fsync=${VZ_PG_FSYNC:-off} -c max_connections=40" \
    start >/dev/null || { cat "$1/server.log" >&2; exit 1; }
}

case "$cmd" in
  stop | halt | resume)
    if [ "$cmd" = stop ] && [ ! -f "$state" ]; then exit 0; fi
    # shellcheck disable=SC1090
    . "$state"
    ;;
esac
case "$cmd" in
  stop)
    as_server "$bin/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR" "$state"
    exit 0
    ;;
  halt)
    as_server "$bin/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null
    exit 0
    ;;
  resume)
    run_server "$PG_DIR"
    exit 0
    ;;
esac

test -x "$bin/initdb" || { echo "PostgreSQL 15 fehlt (scripts/install-deps.sh)" >&2; exit 1; }
# A server of an earlier run that was cut short is stopped first.
bash "$0" stop "$state"
dir=$(mktemp -d /tmp/vz-pg.XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir/sock"
printf 'verwalter-geheim\n' > "$dir/pw"
if [ "$(id -u)" -eq 0 ]; then chown -R nobody "$dir"; fi
as_server "$bin/initdb" -D "$dir/data" -U verwalter --pwfile="$dir/pw" -A scram-sha-256 \
  --no-sync -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
run_server "$dir"
cat > "$dir/pgpass" <<PASS
*:*:*:verwalter:verwalter-geheim
*:*:*:trainer_a:a-geheim
*:*:*:trainer_b:b-geheim
PASS
chmod 600 "$dir/pgpass"
PGPASSFILE=$dir/pgpass "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -U verwalter -d postgres <<'SQL'
CREATE ROLE trainer_a LOGIN PASSWORD 'a-geheim';
CREATE ROLE trainer_b LOGIN PASSWORD 'b-geheim';
SQL
cat > "$state" <<STATE
PG_DIR=$dir
PG_SOCKET=$dir/sock
PGPASSFILE=$dir/pgpass
STATE
echo "PostgreSQL 15 in $dir"
