#!/usr/bin/env bash
# Starts a private CUPS spooler for the printing integration test: its own configuration,
# spool and socket under .services/cups, one cups-pdf queue "PDF" as its default
# destination. The machine's own printing setup is neither used nor changed. Needs root
# (cupsd and the cups-pdf backend run as root); without it, or without CUPS, nothing is
# started and the test skips itself.
set -u
cd "$(dirname "$0")/../.."
ETAT="$PWD/.services/cups"
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

if [[ $(id -u) -ne 0 ]]; then
  echo "cups-start: not root, no spooler started (the printing test will skip)"
  exit 0
fi
if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [[ ! -e $PPD ]] ||
   [[ ! -x /usr/lib/cups/backend/cups-pdf ]]; then
  echo "cups-start: CUPS or cups-pdf missing, no spooler started"
  exit 0
fi

export CUPS_SERVER="$ETAT/cups.sock"
# Already ours and running (make test twice in a row): keep it.
if [[ -f $ETAT/cupsd.pid ]] && kill -0 "$(cat "$ETAT/cupsd.pid")" 2>/dev/null; then
  exit 0
fi

rm -rf "$ETAT"
mkdir -p "$ETAT"/{etc/ppd,etc/ssl,spool/tmp,cache,run,log}
chmod 755 "$ETAT" "$ETAT"/{etc,spool,cache,run,log}
chgrp lp "$ETAT/spool" "$ETAT/spool/tmp" "$ETAT/cache" 2>/dev/null
chmod 710 "$ETAT/spool"
chmod 1770 "$ETAT/spool/tmp"

cat > "$ETAT/etc/cups-files.conf" <<CONF
ServerRoot $ETAT/etc
RequestRoot $ETAT/spool
TempDir $ETAT/spool/tmp
CacheDir $ETAT/cache
StateDir $ETAT/run
AccessLog $ETAT/log/access_log
ErrorLog $ETAT/log/error_log
PageLog $ETAT/log/page_log
SystemGroup root lpadmin
CONF
cat > "$ETAT/etc/cupsd.conf" <<CONF
Listen $ETAT/cups.sock
Browsing No
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow localhost
</Location>
CONF

cupsd -f -c "$ETAT/etc/cupsd.conf" -s "$ETAT/etc/cups-files.conf" </dev/null >"$ETAT/log/cupsd.out" 2>&1 &
echo $! >"$ETAT/cupsd.pid"

for _ in $(seq 1 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  sleep 0.1
done
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  echo "cups-start: the spooler did not start (see $ETAT/log)"
  exit 0
fi
lpadmin -p PDF -E -v cups-pdf:/ -P "$PPD" 2>/dev/null && lpadmin -d PDF

# Where cups-pdf writes the jobs of this user (its "Out" setting, ${HOME}/PDF by default).
maison=$(getent passwd "$(id -un)" | cut -d: -f6)
sortie=$(awk '$1 == "Out" { print $2 }' /etc/cups/cups-pdf.conf 2>/dev/null)
sortie=${sortie:-'${HOME}/PDF'}
echo "${sortie//'${HOME}'/$maison}" >"$ETAT/sortie"
echo "$CUPS_SERVER" >"$ETAT/serveur"
echo "cups-start: spooler $(cat "$ETAT/cupsd.pid") on $CUPS_SERVER, default queue PDF"
