#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on both engines.
#
# SQLite needs nothing. For PostgreSQL a throwaway cluster is started in a
# temporary folder (loopback only, trust authentication, no system service),
# named to the tests through TOLLMARK_TEST_PG, and removed again on exit,
# whether the tests pass, fail or are interrupted. If it cannot be started the
# run fails: the PostgreSQL half is never skipped quietly.
#
# Extra arguments go to ctest, e.g.  scripts/test.sh -R Currency
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${TOLLMARK_BUILD_DIR:-build}
pg_bin=${TOLLMARK_PG_BIN:-/usr/lib/postgresql/15/bin}
test_timeout=${TOLLMARK_TEST_TIMEOUT:-600}

bash scripts/install-deps.sh
bash scripts/build.sh

# --- throwaway PostgreSQL cluster ---------------------------------------------

pg_tmp=""
pg_data=""

fail() {
  echo "test.sh: $*" >&2
  exit 1
}

# initdb and the server refuse to run as root: as root, run them as the
# 'postgres' system user that the Debian package creates.
as_pg() {
  if [[ $EUID -eq 0 ]]; then
    if command -v runuser >/dev/null 2>&1; then
      (cd "$pg_tmp" && runuser -u postgres -- "$@")
    else
      (cd "$pg_tmp" && setpriv --reuid=postgres --regid=postgres --init-groups -- "$@")
    fi
  else
    (cd "$pg_tmp" && "$@")
  fi
}

postmaster_pid() {
  [[ -n "$pg_data" && -f "$pg_data/postmaster.pid" ]] && head -n 1 "$pg_data/postmaster.pid"
}

stop_cluster() {
  local pid
  pid=$(postmaster_pid) || return 0
  [[ -n "$pid" ]] || return 0
  as_pg "$pg_bin/pg_ctl" stop -D "$pg_data" -m fast -w -t 30 >/dev/null 2>&1 ||
    as_pg "$pg_bin/pg_ctl" stop -D "$pg_data" -m immediate -w -t 10 >/dev/null 2>&1 || true
  # Last resort: the postmaster this script started, by its own pid.
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}

cleanup() {
  local rc=$?
  set +e
  trap - EXIT INT TERM HUP
  if [[ -n "$pg_tmp" ]]; then
    stop_cluster
    rm -rf "$pg_tmp"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

[[ -x "$pg_bin/initdb" && -x "$pg_bin/pg_ctl" ]] ||
  fail "PostgreSQL 15 programs not found in $pg_bin (package postgresql-15); cannot run the PostgreSQL tests."
if [[ $EUID -eq 0 ]] && ! id postgres >/dev/null 2>&1; then
  fail "running as root, but there is no 'postgres' system user to run the PostgreSQL test server as."
fi

# /tmp rather than $TMPDIR: the postgres user must be able to reach the folder.
pg_tmp=$(mktemp -d /tmp/tollmark-pg.XXXXXX)
pg_data="$pg_tmp/data"
mkdir "$pg_tmp/socket"
if [[ $EUID -eq 0 ]]; then
  chown -R postgres:postgres "$pg_tmp"
fi
chmod 700 "$pg_tmp"

if ! as_pg "$pg_bin/initdb" -D "$pg_data" -U postgres --auth-local=trust --auth-host=trust \
      --locale=C --encoding=UTF8 --no-sync >"$pg_tmp/initdb.log" 2>&1; then
  cat "$pg_tmp/initdb.log" >&2
  fail "initdb failed; cannot run the PostgreSQL tests."
fi

# Tuned for tests: durability is worthless in a cluster that is deleted afterwards.
cat >>"$pg_data/postgresql.conf" <<EOF

# throwaway test cluster
listen_addresses = '127.0.0.1'
unix_socket_directories = '$pg_tmp/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
max_parallel_workers_per_gather = 0
EOF

# Nothing listening on the loopback port? (Bash's /dev/tcp, so no extra tools.)
port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pg_port=""
for _ in $(seq 10); do
  port=$((20000 + RANDOM % 30000))
  port_free "$port" || continue
  if as_pg "$pg_bin/pg_ctl" start -D "$pg_data" -w -t 60 -l "$pg_tmp/server.log" \
        -o "-p $port" >"$pg_tmp/pg_ctl.log" 2>&1; then
    pg_port=$port
    break
  fi
  stop_cluster
  # Someone took the port between the check and the start: try another one.
  grep -q "could not bind" "$pg_tmp/server.log" 2>/dev/null || break
done
if [[ -z "$pg_port" ]]; then
  cat "$pg_tmp/pg_ctl.log" >&2 2>/dev/null || true
  tail -n 30 "$pg_tmp/server.log" >&2 2>/dev/null || true
  fail "the PostgreSQL test server could not be started; cannot run the PostgreSQL tests."
fi

"$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U postgres tollmark_test ||
  fail "could not create the database tollmark_test on the PostgreSQL test server."

export TOLLMARK_TEST_PG="host=127.0.0.1 port=$pg_port dbname=tollmark_test user=postgres"
echo "PostgreSQL test server: $TOLLMARK_TEST_PG"

# --- tests ---------------------------------------------------------------------

# Tests never open real windows.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ctest_log="$pg_tmp/ctest.log"
set +e
ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout "$test_timeout" "$@" 2>&1 |
  tee "$ctest_log"
ctest_rc=${PIPESTATUS[0]}
set -e

# ctest closes with "NN% tests passed, F tests failed out of T"; skipped tests
# are counted there as passed and listed afterwards as "(Skipped)".
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -n 1 || true)
if [[ -n "$summary" ]]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$ctest_log" || true)
  passed=$((total - failed - skipped))
  echo
  if [[ $skipped -gt 0 ]]; then
    echo "$passed passed, $failed failed, $skipped skipped"
  else
    echo "$passed passed, $failed failed"
  fi
elif [[ $ctest_rc -eq 0 ]]; then
  # ctest found no tests at all.
  echo
  echo "0 passed, 0 failed"
fi

exit "$ctest_rc"
