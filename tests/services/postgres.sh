# Sourced by scripts/test before ctest: starts a throwaway PostgreSQL 15 cluster in a temporary
# folder (Unix socket only, no TCP port), exports LUSTRAX_TEST_POSTGRES_URL for the tests and
# stops the cluster when the test run's shell exits. Does nothing when PostgreSQL is missing.
# Also usable on its own: `source tests/services/postgres.sh` in a shell of your own.

lustrax_pg_start() {
  local bin=/usr/lib/postgresql/15/bin
  if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "postgres.sh: PostgreSQL 15 is not installed; the PostgreSQL tests will be skipped"
    return 0
  fi
  # initdb refuses to run as root: run the cluster as the postgres user then.
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
      echo "postgres.sh: running as root without a postgres user; the PostgreSQL tests will be skipped"
      return 0
    fi
    run=(runuser -u postgres --)
  fi
  LUSTRAX_PG_DIR=$(mktemp -d /tmp/lustrax-pg.XXXXXX)
  chmod 755 "$LUSTRAX_PG_DIR"
  mkdir "$LUSTRAX_PG_DIR/data" "$LUSTRAX_PG_DIR/run"
  if [ ${#run[@]} -gt 0 ]; then chown -R postgres: "$LUSTRAX_PG_DIR"; fi
  LUSTRAX_PG_RUN=("${run[@]}")
  if ! "${run[@]}" "$bin/initdb" -D "$LUSTRAX_PG_DIR/data" -U lustrax --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$LUSTRAX_PG_DIR/initdb.log" 2>&1; then
    echo "postgres.sh: initdb failed; the PostgreSQL tests will be skipped. Its output:"
    cat "$LUSTRAX_PG_DIR/initdb.log" || true
    lustrax_pg_stop
    return 0
  fi
  # Socket only (listen_addresses empty); trust is fine for a socket in a folder of our own.
  if ! "${run[@]}" "$bin/pg_ctl" -D "$LUSTRAX_PG_DIR/data" -l "$LUSTRAX_PG_DIR/server.log" -w -t 30 \
      -o "-c listen_addresses='' -c unix_socket_directories='$LUSTRAX_PG_DIR/run' -c max_connections=300" \
      start >/dev/null; then
    echo "postgres.sh: the cluster did not start; the PostgreSQL tests will be skipped. Its log:"
    cat "$LUSTRAX_PG_DIR/server.log" 2>/dev/null || true
    lustrax_pg_stop
    return 0
  fi
  if ! "${run[@]}" "$bin/createdb" -h "$LUSTRAX_PG_DIR/run" -U lustrax lustrax_test; then
    echo "postgres.sh: createdb failed; the PostgreSQL tests will be skipped"
    lustrax_pg_stop
    return 0
  fi
  # Keep whatever exit trap another service script set.
  local previous
  previous=$(trap -p EXIT | sed -e "s/^trap -- '\\(.*\\)' EXIT\$/\\1/")
  trap "lustrax_pg_stop${previous:+; $previous}" EXIT
  export LUSTRAX_TEST_POSTGRES_URL="postgresql://lustrax@/lustrax_test?host=$LUSTRAX_PG_DIR/run"
  echo "postgres.sh: PostgreSQL 15 on $LUSTRAX_PG_DIR/run (LUSTRAX_TEST_POSTGRES_URL)"
}

lustrax_pg_stop() {
  [ -n "${LUSTRAX_PG_DIR:-}" ] || return 0
  "${LUSTRAX_PG_RUN[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$LUSTRAX_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$LUSTRAX_PG_DIR"
  LUSTRAX_PG_DIR=
}

lustrax_pg_start
