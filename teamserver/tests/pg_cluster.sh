#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the team server's tests.
#   pg_cluster.sh start DIR     initdb in DIR, start on a free port, print the URL
#   pg_cluster.sh stop DIR      stop it and remove DIR
#   pg_cluster.sh run CMD...    start one in a temporary folder, run CMD with
#                               VELDO_TEST_PG set to its URL, stop it, exit with CMD's code
# The cluster runs as an unprivileged user: as root, as "nobody" through runuser.
# When no cluster can start, `run` says why and runs CMD without VELDO_TEST_PG (the
# PostgreSQL tests then skip themselves).
set -euo pipefail

pg_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    [[ -x "$d/initdb" ]] && { echo "$d"; return 0; }
  done
  command -v initdb >/dev/null && { dirname "$(command -v initdb)"; return 0; }
  return 1
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

start() {
  local dir=$1 bin port
  bin=$(pg_bin) || { echo "pg_cluster: PostgreSQL server programs not found (Debian package postgresql)" >&2; return 1; }
  mkdir -p "$dir"
  [[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$dir"
  chmod 700 "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U veldo --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
    { echo "pg_cluster: initdb failed:" >&2; cat "$dir/initdb.log" >&2; return 1; }
  port=$(free_port)
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1 ||
    { echo "pg_cluster: the server did not start:" >&2; cat "$dir/server.log" >&2; return 1; }
  echo "$port" >"$dir/port"
  echo "postgresql://veldo@127.0.0.1:$port/postgres"
}

stop() {
  local dir=$1 bin
  bin=$(pg_bin) || true
  if [[ -n "$bin" && -d "$dir/data" ]]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  run)
    shift
    dir=$(mktemp -d /tmp/veldo-pg.XXXXXX)
    if url=$(start "$dir"); then
      trap 'stop "$dir"' EXIT
      VELDO_TEST_PG=$url "$@"
    else
      echo "pg_cluster: no PostgreSQL cluster; its tests are skipped" >&2
      rm -rf "$dir"
      "$@"
    fi
    ;;
  *) echo "usage: pg_cluster.sh start DIR | stop DIR | run CMD..." >&2; exit 2 ;;
esac
