#!/usr/bin/env bash
# Stops the private PostgreSQL server that postgresql-start.sh started and removes its
# cluster. Only a folder that the start script made is touched.
set -u
cd "$(dirname "$0")/../.."
ETAT="$PWD/.services/postgresql"
[[ -f $ETAT/dossier ]] || exit 0
DOSSIER=$(cat "$ETAT/dossier")
if [[ $DOSSIER == /tmp/vimarda-pg.* && -d $DOSSIER ]]; then
  if [[ -f $DOSSIER/data/postmaster.pid ]]; then
    PG_CTL=$(command -v pg_ctl || ls -d /usr/lib/postgresql/*/bin/pg_ctl 2>/dev/null | sort -V | tail -n 1)
    if [[ -n $PG_CTL ]]; then
      if [[ $(id -u) -eq 0 ]]; then
        runuser -u postgres -- "$PG_CTL" -D "$DOSSIER/data" -m immediate -w -t 30 stop >/dev/null
      else
        "$PG_CTL" -D "$DOSSIER/data" -m immediate -w -t 30 stop >/dev/null
      fi
    fi
  fi
  rm -rf "$DOSSIER"
fi
rm -rf "$ETAT"
