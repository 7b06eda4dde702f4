#!/usr/bin/env bash
# Remakes the user guide's pictures (docs/guide/images/): starts the program on a demo
# store on a virtual screen and plays a session: first login, shop settings, a sale
# with its receipt, the products, the stocktake, the reports and the users.
#
# Usage: scripts/captures-guide.sh [path of the vimarda program]   (default: build/vimarda)
# Needs Xvfb, xdotool, ImageMagick (import) and poppler-utils (pdftoppm).
#
# Text goes in by keyboard, as a cashier types it. The sections of the side bar and the
# few buttons without a key are reached with the pointer at their place on the 1100 x 680
# main window; those places are the only layout facts below (POSITIONS).
set -euo pipefail
cd "$(dirname "$0")/.."
PROG=$(realpath "${1:-build/vimarda}")
SORTIE=docs/guide/images
[[ -x $PROG ]] || { echo "captures-guide: programme introuvable : $PROG" >&2; exit 1; }
mkdir -p "$SORTIE"

TRAVAIL=$(mktemp -d /tmp/vimarda-guide.XXXXXX)
HOME_DEMO=$TRAVAIL/boutique
XVFB_PID=""
PROG_PID=""
nettoyer() {
  [[ -n $PROG_PID ]] && kill "$PROG_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$TRAVAIL"
}
trap nettoyer EXIT

# POSITIONS on the main window (x y), from its top left corner.
declare -A POS=(
  [caisse]="100 108" [produits]="100 164" [inventaire]="100 220" [rapports]="100 276"
  [utilisateurs]="100 332" [reglages]="100 388" [deconnexion]="104 642"
  [reglages_nom]="650 99" [reglages_adresse]="650 165" [reglages_tel]="650 230"
  [reglages_enregistrer]="300 630" [caisse_montant]="945 314" [rapport_du_jour]="578 28"
)

for n in $(seq 70 99); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { ECRAN=$n; break; }; done
Xvfb ":$ECRAN" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$ECRAN"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Printing and opening go to fakes that keep the documents for the pictures.
mkdir -p "$TRAVAIL/bin" "$TRAVAIL/documents"
for c in lp xdg-open; do
  printf '#!/bin/sh\nfor a; do [ -f "$a" ] && cp "$a" "%s/"; done\nexit 0\n' "$TRAVAIL/documents" \
    >"$TRAVAIL/bin/$c"
  chmod +x "$TRAVAIL/bin/$c"
done

PATH="$TRAVAIL/bin:$PATH" LANG=C.UTF-8 "$PROG" --home "$HOME_DEMO" --demo >"$TRAVAIL/vimarda.log" 2>&1 &
PROG_PID=$!

# Waits for a window whose title contains the text; prints its id.
fenetre() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [[ -n $id ]] && { echo "$id"; return; }
    kill -0 "$PROG_PID" 2>/dev/null || { cat "$TRAVAIL/vimarda.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "captures-guide: fenêtre « $1 » jamais vue" >&2
  exit 1
}
pause() { sleep "${1:-0.8}"; }
taper() { xdotool type --delay 25 "$1"; }
touche() { xdotool key "$@"; }
cliquer() { xdotool mousemove ${POS[$1]} click 1; pause 0.4; }
# A picture of the whole main window, or of one window by its id.
photo_principale() { import -window root -crop 1100x680+0+0 +repage "$SORTIE/$1.png"; echo "  $1.png"; }
photo() { import -window "$1" "$SORTIE/$2.png"; echo "  $2.png"; }

echo "captures-guide: images dans $SORTIE"
id=$(fenetre "Connexion")
pause
photo "$id" connexion
taper admin; touche Tab; taper admin; touche Return
id=$(fenetre "Nouveau mot de passe")
pause
photo "$id" nouveau-mot-de-passe
taper 'caisse2026'; touche Tab; taper 'caisse2026'; touche Return

fenetre "Gestion de stock" >/dev/null
fenetre "Bienvenue" >/dev/null
pause 1
photo_principale bienvenue
touche Return; pause
cliquer reglages_nom; touche ctrl+a; taper 'Accessoires Plus'
cliquer reglages_adresse; taper 'Marché central, Yaoundé'
cliquer reglages_tel; taper '+237 690 00 00 00'
pause
photo_principale reglages
cliquer reglages_enregistrer; pause; touche Return; pause

cliquer caisse; pause
# The drawer's float, asked in the payments panel, typed at a person's pace.
xdotool type --delay 120 '50000'; touche Return; pause
taper 'ACC-0001'; touche Return; pause 0.3
taper 'ACC-0033'; touche Return; pause 0.3
taper 'ACC-0033'; touche Return; pause 0.3
taper 'ACC-0048'; touche Return; pause 0.3
cliquer caisse_montant; taper '30000'; pause
photo_principale caisse
touche F2; pause 1.5
photo_principale caisse-validee
ticket=$(ls -t "$TRAVAIL/documents"/*.pdf 2>/dev/null | head -1 || true)
if [[ -n $ticket ]]; then
  pdftoppm -png -r 110 -singlefile "$ticket" "$SORTIE/ticket"
  echo "  ticket.png"
fi

cliquer produits; pause 1.5
photo_principale produits
cliquer inventaire; pause 1.5
photo_principale inventaire
cliquer rapports; pause 2
photo_principale rapports
cliquer rapport_du_jour
id=$(fenetre "Rapport de fin de journée")
pause 1.5
photo "$id" rapport-du-jour
touche Escape; pause
cliquer utilisateurs; pause 1
photo_principale utilisateurs
cliquer deconnexion
id=$(fenetre "Connexion")
echo "captures-guide: terminé"
