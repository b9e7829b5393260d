#!/usr/bin/env bash
# A private PostgreSQL cluster for a test or benchmark run, to be sourced:
#     source scripts/test-server.sh && kelvora_server_start
# initdb into a temporary folder, a free port on 127.0.0.1, run as an unprivileged user when
# called as root (PostgreSQL refuses to run as root), and stopped with the calling shell: on
# exit, on failure and on Ctrl-C. A password is set and handed to libpq through a private password
# file (PGPASSFILE), so the run also proves that no password is needed on any command line.
# Exports KELVORA_TEST_PG (the server database the tests use) and PGPASSFILE.
# KELVORA_SERVER_DURABLE=1 keeps the server's default durability (fsync on) for benchmarks.

kelvora_server_stop() {
  if [ -n "${KELVORA_SERVER_DIR:-}" ] && [ -d "$KELVORA_SERVER_DIR" ]; then
    if [ -f "$KELVORA_SERVER_DIR/data/postmaster.pid" ]; then
      $KELVORA_SERVER_AS "$KELVORA_SERVER_BIN/pg_ctl" -D "$KELVORA_SERVER_DIR/data" -m fast -w -t 30 stop \
        >/dev/null 2>&1 || true
    fi
    # A server process still ending may write a last file: try again after a moment.
    rm -rf "$KELVORA_SERVER_DIR" 2>/dev/null || { sleep 1; rm -rf "$KELVORA_SERVER_DIR"; }
  fi
  KELVORA_SERVER_DIR=""
}

kelvora_server_start() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "!!! PostgreSQL server programs not found (package postgresql): cannot run the server tests" >&2
    return 1
  fi
  KELVORA_SERVER_BIN=$bin
  KELVORA_SERVER_DIR=$(mktemp -d /tmp/kelvora-pg.XXXXXX)
  trap kelvora_server_stop EXIT
  trap 'kelvora_server_stop; exit 130' INT TERM
  KELVORA_SERVER_AS=""
  if [ "$(id -u)" -eq 0 ]; then
    local user=postgres
    getent passwd "$user" >/dev/null || user=nobody
    chown "$user" "$KELVORA_SERVER_DIR"
    KELVORA_SERVER_AS="runuser -u $user --"
  fi
  chmod 700 "$KELVORA_SERVER_DIR"
  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  local pwfile=$KELVORA_SERVER_DIR/initial-password
  (umask 077 && printf '%s\n' "$password" >"$pwfile")
  [ -n "$KELVORA_SERVER_AS" ] && chown "$(stat -c %U "$KELVORA_SERVER_DIR")" "$pwfile"
  if ! $KELVORA_SERVER_AS "$bin/initdb" -D "$KELVORA_SERVER_DIR/data" -U kelvora --pwfile="$pwfile" \
      --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$KELVORA_SERVER_DIR/initdb.log" 2>&1; then
    echo "!!! initdb failed:" >&2
    cat "$KELVORA_SERVER_DIR/initdb.log" >&2
    return 1
  fi
  rm -f "$pwfile"
  local settings="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$KELVORA_SERVER_DIR"
  settings+=" -c max_connections=200"
  if [ "${KELVORA_SERVER_DURABLE:-0}" != 1 ]; then
    settings+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  local port="" attempt candidate
  for attempt in 1 2 3 4 5 6 7 8; do
    candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if $KELVORA_SERVER_AS "$bin/pg_ctl" -D "$KELVORA_SERVER_DIR/data" -l "$KELVORA_SERVER_DIR/server.log" -w -t 30 \
        -o "$settings -p $candidate" start >/dev/null 2>&1; then
      port=$candidate
      break
    fi
  done
  if [ -z "$port" ]; then
    echo "!!! the private PostgreSQL server did not start:" >&2
    cat "$KELVORA_SERVER_DIR/server.log" >&2 2>/dev/null
    return 1
  fi
  export PGPASSFILE=$KELVORA_SERVER_DIR/pgpass
  (umask 077 && printf '127.0.0.1:%s:*:kelvora:%s\n' "$port" "$password" >"$PGPASSFILE")
  if ! "$bin/createdb" -h 127.0.0.1 -p "$port" -U kelvora -w kelvora_test; then
    echo "!!! cannot create the test database on the private server (port $port)" >&2
    return 1
  fi
  export KELVORA_TEST_PG="postgresql://kelvora@127.0.0.1:$port/kelvora_test"
  echo "Private PostgreSQL server: $KELVORA_TEST_PG"
}
