#!/usr/bin/env bash
# Fresh-machine check of the Debian package: builds it, installs it into a clean
# Debian 12 root made with debootstrap (the package and what apt pulls in for it, no
# more), starts the installed program there as an ordinary user on a virtual screen,
# checks that ~/Vimarda is made with its store and that the login window shows, then
# removes the package and checks that nothing of it is left.
#
# Needs root (debootstrap, chroot, mounts) and a Debian mirror. Environment:
#   MIROIR      mirror (default: http://deb.debian.org/debian)
#   CACHE_DEB   folder where downloaded .debs are kept between runs (faster reruns)
#   PAQUET      an already built .deb to check instead of building one
#   GARDER=1    keep the root afterwards (its path is printed)
set -euo pipefail
cd "$(dirname "$0")/.."
debut=$(date +%s)
etape() { printf '== [%4ss] %s\n' "$(($(date +%s) - debut))" "$*"; }
echec() { echo "check-paquet: ÉCHEC: $*" >&2; exit 1; }
trap 'echo "check-paquet: arrêt sur la ligne $LINENO (code $?)" >&2' ERR

[[ $(id -u) -eq 0 ]] || echec "à lancer en root (debootstrap, chroot)"
MIROIR=${MIROIR:-http://deb.debian.org/debian}
CACHE_DEB=${CACHE_DEB:-$HOME/.cache/vimarda-check-paquet}
mkdir -p "$CACHE_DEB"

if [[ -z ${PAQUET:-} ]]; then
  etape "construction du paquet"
  make package >/dev/null
  PAQUET=$(ls build-paquet/vimarda_*_amd64.deb)
fi
[[ -f $PAQUET ]] || echec "paquet introuvable : $PAQUET"

RACINE=$(mktemp -d /tmp/vimarda-racine.XXXXXX)
chmod 755 "$RACINE"  # an ordinary user runs the program in it
ECRAN=""
XVFB_PID=""
monte=()
nettoyer() {
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  # debootstrap may leave its own /proc mounted in the root.
  mountpoint -q "$RACINE/proc" && monte+=("$RACINE/proc")
  for ((i = ${#monte[@]} - 1; i >= 0; i--)); do umount -l "${monte[i]}" 2>/dev/null || true; done
  if [[ ${GARDER:-0} == 1 ]]; then
    echo "racine gardée : $RACINE"
  elif ! grep -q " $RACINE/" /proc/mounts; then
    rm -rf --one-file-system "$RACINE" "$RACINE.log"
  else
    echo "check-paquet: des montages restent sous $RACINE, il n'est pas effacé" >&2
  fi
}
trap nettoyer EXIT
trap 'exit 130' INT TERM HUP

etape "debootstrap bookworm (minbase) dans $RACINE"
debootstrap --variant=minbase --cache-dir="$CACHE_DEB" bookworm "$RACINE" "$MIROIR" \
  >"$RACINE.log" 2>&1 || { tail -20 "$RACINE.log"; echec "debootstrap"; }
rm -f "$RACINE.log"
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$RACINE/$m"
  monte+=("$RACINE/$m")
done
# The downloaded packages are kept for the next run.
mount --bind "$CACHE_DEB" "$RACINE/var/cache/apt/archives"
monte+=("$RACINE/var/cache/apt/archives")
cp /etc/resolv.conf "$RACINE/etc/resolv.conf"
dans() { chroot "$RACINE" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

etape "installation de $(basename "$PAQUET") et de ce qu'apt tire pour lui"
cp "$PAQUET" "$RACINE/tmp/"
dans apt-get update -q >/dev/null
dans apt-get install -y -q "/tmp/$(basename "$PAQUET")" >"$RACINE/tmp/apt.log" 2>&1 ||
  { tail -30 "$RACINE/tmp/apt.log"; echec "apt-get install"; }
echo "   $(dans dpkg-query -W -f='${binary:Package}\n' | wc -l) paquets dans la racine"
[[ -x $RACINE/usr/bin/vimarda ]] || echec "/usr/bin/vimarda absent"
[[ $(dans vimarda --version) == "Vimarda 1.0.3" ]] || echec "vimarda --version"
for f in /usr/share/applications/vimarda.desktop /usr/share/man/man1/vimarda.1.gz \
  /usr/share/icons/hicolor/256x256/apps/vimarda.png /usr/share/metainfo/vimarda.metainfo.xml; do
  [[ -f $RACINE$f ]] || echec "$f absent"
done

etape "démarrage par un utilisateur ordinaire sur un écran virtuel"
dans useradd -m -s /bin/bash caissier
for n in $(seq 90 120); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { ECRAN=$n; break; }; done
[[ -n $ECRAN ]] || echec "aucun numéro d'écran libre"
Xvfb ":$ECRAN" -screen 0 1280x800x24 -nolisten tcp -ac >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do xdpyinfo -display ":$ECRAN" >/dev/null 2>&1 && break; sleep 0.1; done
# The screen's socket is the only thing of the host's /tmp the root sees.
mkdir -p "$RACINE/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$RACINE/tmp/.X11-unix"
monte+=("$RACINE/tmp/.X11-unix")
chroot --userspec=caissier:caissier "$RACINE" env -i HOME=/home/caissier USER=caissier \
  PATH=/usr/bin:/bin DISPLAY=":$ECRAN" LANG=C.UTF-8 vimarda \
  >"$RACINE/tmp/vimarda.log" 2>&1 &
PROG=$!
fenetre=""
for _ in $(seq 300); do
  fenetre=$(xwininfo -display ":$ECRAN" -root -tree 2>/dev/null | grep -o '"Connexion — Vimarda [^"]*"' || true)
  [[ -n $fenetre ]] && break
  kill -0 $PROG 2>/dev/null || { cat "$RACINE/tmp/vimarda.log"; echec "le programme s'est arrêté"; }
  sleep 0.2
done
[[ -n $fenetre ]] || { cat "$RACINE/tmp/vimarda.log"; echec "pas de fenêtre de connexion"; }
echo "   fenêtre : $fenetre"
import -display ":$ECRAN" -window root "${CAPTURE:-/tmp/check-paquet-connexion.png}" 2>/dev/null || true
MAISON=$RACINE/home/caissier/Vimarda
[[ -f $MAISON/data/stock.db ]] || echec "~/Vimarda/data/stock.db absent"
[[ $(stat -c %u "$MAISON/data/stock.db") == "$(dans id -u caissier)" ]] || echec "la base n'appartient pas à l'utilisateur"
for d in exports/tickets assets/qr assets/barcodes; do [[ -d $MAISON/$d ]] || echec "~/Vimarda/$d absent"; done
# A second start on the same home is refused.
code=0
chroot --userspec=caissier:caissier "$RACINE" env -i HOME=/home/caissier PATH=/usr/bin:/bin \
  vimarda >/dev/null 2>"$RACINE/tmp/second.log" || code=$?
[[ $code == 1 ]] && grep -q "déjà ouvert" "$RACINE/tmp/second.log" || echec "second démarrage accepté"
kill $PROG
wait $PROG 2>/dev/null || true

etape "retrait du paquet"
dans apt-get purge -y -q vimarda >/dev/null
[[ ! -e $RACINE/usr/bin/vimarda ]] || echec "/usr/bin/vimarda encore là"
reste=$(find "$RACINE/usr" -iname '*vimarda*' | head -5)
[[ -z $reste ]] || echec "fichiers restés : $reste"
[[ -f $MAISON/data/stock.db ]] || echec "les données de l'utilisateur ont disparu avec le paquet"

etape "paquet vérifié sur une Debian 12 neuve"
