#!/usr/bin/env bash
# Stops the private spooler that cups-start.sh started, by its pid, and removes its state.
set -u
cd "$(dirname "$0")/../.."
ETAT="$PWD/.services/cups"
[[ -f $ETAT/cupsd.pid ]] || exit 0
pid=$(cat "$ETAT/cupsd.pid")
if kill -0 "$pid" 2>/dev/null && [[ $(ps -o comm= -p "$pid") == cupsd ]]; then
  kill "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
fi
rm -rf "$ETAT"
