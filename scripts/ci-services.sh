#!/usr/bin/env bash
# Starts or stops the services that integration tests use (a CUPS spooler with a PDF
# queue). A machine where they cannot be started runs the other tests; those tests skip.
set -u
cd "$(dirname "$0")/.."
case "${1:-}" in
  start) for s in scripts/services.d/*-start.sh; do [ -e "$s" ] && bash "$s"; done; exit 0 ;;
  stop)  for s in scripts/services.d/*-stop.sh; do [ -e "$s" ] && bash "$s"; done; exit 0 ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
