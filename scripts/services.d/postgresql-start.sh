#!/usr/bin/env bash
# Starts a private PostgreSQL server for the store's tests: its own cluster in a temporary
# folder, reachable only through a Unix socket in that folder (no TCP), one superuser
# "vimarda" trusted on that socket, which only its owner (and root) may open. The tests
# clone the template database "vimarda_modele" into one database per test. The socket's
# folder is written to .services/postgresql/hote for the test programs to read.
# Run as root (as CI is), the server runs as the postgres account. Without PostgreSQL,
# nothing is started and the tests on the server skip themselves.
set -u
cd "$(dirname "$0")/../.."
ETAT="$PWD/.services/postgresql"

binaire() {
  local b
  b=$(command -v "$1" 2>/dev/null) && { echo "$b"; return; }
  b=$(ls -d /usr/lib/postgresql/*/bin/"$1" 2>/dev/null | sort -V | tail -n 1)
  [[ -n $b ]] && echo "$b"
}
INITDB=$(binaire initdb)
PG_CTL=$(binaire pg_ctl)
PSQL=$(binaire psql)
if [[ -z $INITDB || -z $PG_CTL || -z $PSQL ]]; then
  echo "postgresql-start: initdb, pg_ctl or psql missing, no server started (install postgresql)"
  exit 0
fi

# The server never runs as root: through the postgres account when we are root.
if [[ $(id -u) -eq 0 ]]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "postgresql-start: running as root without a postgres account, no server started"
    exit 0
  fi
  comme() { runuser -u postgres -- "$@"; }
  PROPRIETAIRE=postgres
else
  comme() { "$@"; }
  PROPRIETAIRE=$(id -un)
fi

repond() { comme "$PSQL" -X -q -h "$1" -U vimarda -d postgres -c 'SELECT 1' >/dev/null 2>&1; }

# Already ours and answering (make test twice in a row): keep it.
if [[ -f $ETAT/dossier ]]; then
  ancien=$(cat "$ETAT/dossier")
  if [[ -d $ancien/data ]] && repond "$ancien"; then
    echo "postgresql-start: server already running on $ancien"
    exit 0
  fi
  # A killed run's leftovers: its server, if it still runs, then its folder.
  if [[ $ancien == /tmp/vimarda-pg.* && -d $ancien ]]; then
    [[ -f $ancien/data/postmaster.pid ]] &&
      comme "$PG_CTL" -D "$ancien/data" -m immediate -w -t 20 stop >/dev/null 2>&1
    rm -rf "$ancien"
  fi
fi
rm -rf "$ETAT"
mkdir -p "$ETAT"

DOSSIER=$(mktemp -d /tmp/vimarda-pg.XXXXXX)
chown "$PROPRIETAIRE" "$DOSSIER"
chmod 700 "$DOSSIER"
echo "$DOSSIER" >"$ETAT/dossier"

if ! comme "$INITDB" -D "$DOSSIER/data" -U vimarda --auth=trust -E UTF8 --locale=C.UTF-8 \
  --no-sync >"$DOSSIER/initdb.log" 2>&1; then
  echo "postgresql-start: initdb failed:"
  tail -n 20 "$DOSSIER/initdb.log"
  exit 1
fi

# A throwaway server: nothing is kept after the run, so durability is traded for speed.
cat >>"$DOSSIER/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$DOSSIER'
unix_socket_permissions = 0700
max_connections = 300
shared_buffers = 64MB
fsync = off
synchronous_commit = off
full_page_writes = off
wal_level = minimal
max_wal_senders = 0
max_wal_size = 1GB
checkpoint_timeout = 30min
log_min_messages = warning
log_min_error_statement = panic
logging_collector = off
CONF

if ! comme "$PG_CTL" -D "$DOSSIER/data" -l "$DOSSIER/serveur.log" -w -t 60 start >/dev/null; then
  echo "postgresql-start: the server did not start:"
  tail -n 20 "$DOSSIER/serveur.log"
  exit 1
fi

# Every test's database is a copy of this one. C collation: text sorts by bytes, as on
# SQLite.
if ! comme "$PSQL" -X -q -v ON_ERROR_STOP=1 -h "$DOSSIER" -U vimarda -d postgres <<'SQL'; then
CREATE DATABASE vimarda_modele TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C' IS_TEMPLATE true;
SQL
  echo "postgresql-start: the template database could not be created"
  exit 1
fi

echo "$DOSSIER" >"$ETAT/hote"
echo "postgresql-start: server on postgresql:///vimarda_modele?host=$DOSSIER&user=vimarda (socket only)"
