#!/usr/bin/env bash
# Prepares the shop's PostgreSQL server on the owner's PC, once, as root:
#   sudo bash scripts/serveur-magasin.sh 192.168.1.0/24
# Installs PostgreSQL when it is missing, creates the tills' role and the store's database
# with a generated password (kept in a file only root may read), lets the given local
# network connect with a password (scram-sha-256), reloads the server and prints what to
# give each till. Running it again changes nothing that is already in place.
#
# Options (for a technician, and for the tests that run it on a private server):
#   --role NOM              the tills' role (default: caisses)
#   --base NOM              the store's database (default: magasin)
#   --mot-de-passe FICHIER  where the password is kept (default: /root/vimarda-serveur.mdp)
#   --donnees DOSSIER       the folder holding postgresql.conf and pg_hba.conf (default:
#                           the running server's own)
#   --hote DOSSIER|HOTE     reach the server there with psql as $PGUSER (default: the
#                           postgres account through its local socket)
#   --sans-installation     neither install PostgreSQL nor restart its service
set -euo pipefail

ROLE=caisses
BASE=magasin
FICHIER_MDP=/root/vimarda-serveur.mdp
DONNEES=
HOTE=
INSTALLER=1
RESEAU=

erreur() {
  echo "serveur-magasin : $*" >&2
  exit 1
}

while (($#)); do
  case $1 in
  --role) ROLE=${2:-}; shift 2 || erreur "--role attend un nom." ;;
  --base) BASE=${2:-}; shift 2 || erreur "--base attend un nom." ;;
  --mot-de-passe) FICHIER_MDP=${2:-}; shift 2 || erreur "--mot-de-passe attend un fichier." ;;
  --donnees) DONNEES=${2:-}; shift 2 || erreur "--donnees attend un dossier." ;;
  --hote) HOTE=${2:-}; shift 2 || erreur "--hote attend un hôte." ;;
  --sans-installation) INSTALLER=0; shift ;;
  -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) erreur "option inconnue « $1 »." ;;
  *) [[ -z $RESEAU ]] || erreur "un seul réseau, pas « $1 » en plus."; RESEAU=$1; shift ;;
  esac
done

[[ -n $RESEAU ]] || erreur "indiquez le réseau de la boutique, par exemple 192.168.1.0/24."
# Names go into SQL and pg_hba.conf as they are: plain lower-case names only.
for nom in "$ROLE" "$BASE"; do
  [[ $nom =~ ^[a-z_][a-z0-9_]{0,62}$ ]] ||
    erreur "« $nom » n'est pas un nom accepté (lettres minuscules, chiffres et _)."
done

# A private IPv4 network written as its first address and its prefix, such as
# 192.168.1.0/24: the server is never opened to the Internet by a typing slip.
reseau_valide() {
  local ip=${1%/*} prefixe=${1#*/} a b c d
  [[ $1 =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})/([0-9]{1,2})$ ]] || {
    echo "« $1 » n'est pas un réseau écrit comme 192.168.1.0/24."
    return 1
  }
  a=$((10#${BASH_REMATCH[1]})) b=$((10#${BASH_REMATCH[2]}))
  c=$((10#${BASH_REMATCH[3]})) d=$((10#${BASH_REMATCH[4]}))
  prefixe=$((10#${BASH_REMATCH[5]}))
  if ((a > 255 || b > 255 || c > 255 || d > 255)); then
    echo "« $1 » : chaque nombre de l'adresse va de 0 à 255."
    return 1
  fi
  if ((prefixe < 16 || prefixe > 32)); then
    echo "« $1 » : le nombre après / va de 16 (grand réseau) à 32 (un seul PC)."
    return 1
  fi
  local valeur=$(((a << 24) | (b << 16) | (c << 8) | d))
  local masque=$(((0xFFFFFFFF << (32 - prefixe)) & 0xFFFFFFFF))
  if (((valeur & ~masque) & 0xFFFFFFFF)); then
    local premier=$((valeur & masque))
    echo "« $1 » : un réseau s'écrit avec sa première adresse, ici $((premier >> 24)).$(((premier >> 16) & 255)).$(((premier >> 8) & 255)).$((premier & 255))/$prefixe."
    return 1
  fi
  if ! ((a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))); then
    echo "« $1 » n'est pas un réseau local (10.x.x.x, 172.16 à 172.31.x.x ou 192.168.x.x)."
    return 1
  fi
  : "$ip"
}
message=$(reseau_valide "$RESEAU") || erreur "$message"

[[ $(id -u) -eq 0 || -n $HOTE ]] || erreur "à lancer en administrateur : sudo bash $0 $RESEAU"

# 1. PostgreSQL itself.
if ((INSTALLER)) && ! ls /usr/lib/postgresql/*/bin/postgres >/dev/null 2>&1; then
  echo "Installation de PostgreSQL…"
  DEBIAN_FRONTEND=noninteractive apt-get install -y postgresql >/dev/null
fi

psql_admin() {
  if [[ -n $HOTE ]]; then
    psql -X -q -v ON_ERROR_STOP=1 -h "$HOTE" -d postgres "$@"
  else
    runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -d postgres "$@"
  fi
}

if [[ -z $DONNEES ]]; then
  DONNEES=$(psql_admin -At -c 'SHOW data_directory') ||
    erreur "le serveur PostgreSQL ne répond pas : démarrez-le (systemctl start postgresql)."
  CONF=$(psql_admin -At -c 'SHOW config_file')
  HBA=$(psql_admin -At -c 'SHOW hba_file')
else
  CONF=$DONNEES/postgresql.conf
  HBA=$DONNEES/pg_hba.conf
fi
[[ -f $CONF && -f $HBA ]] || erreur "postgresql.conf ou pg_hba.conf introuvable pour « $DONNEES »."

# 2. The password: made once, kept in a file only its owner reads; a second run reuses it.
if [[ ! -s $FICHIER_MDP ]]; then
  (
    umask 077
    head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24 >"$FICHIER_MDP.tmp"
    mv "$FICHIER_MDP.tmp" "$FICHIER_MDP"
  )
fi
chmod 600 "$FICHIER_MDP"
MDP=$(cat "$FICHIER_MDP")
[[ $MDP =~ ^[A-Za-z0-9]{16,}$ ]] || erreur "le fichier « $FICHIER_MDP » ne contient pas un mot de passe de ce script."

# 3. The role and the database. The password reaches psql on its input, never on a
# command line that the process list would show.
psql_admin <<SQL
\set role '$ROLE'
\set base '$BASE'
\set mdp '$MDP'
SET password_encryption = 'scram-sha-256';
SELECT format('CREATE ROLE %I LOGIN', :'role')
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', :'role', :'mdp') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' TEMPLATE template0', :'base', :'role')
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'base') \gexec
SQL

# 4. Listening on the network: one line of ours in postgresql.conf, replaced on each run.
MARQUE='# vimarda : caisses de la boutique'
ECOUTE_AVANT=$(grep -E "^listen_addresses[[:space:]]*=.*$MARQUE" "$CONF" || true)
grep -v -F "$MARQUE" "$CONF" >"$CONF.tmp" || true
echo "listen_addresses = '*'		$MARQUE" >>"$CONF.tmp"
cat "$CONF.tmp" >"$CONF"
rm -f "$CONF.tmp"

# 5. One pg_hba.conf line for the shop's network, with a password; added once.
LIGNE="host	$BASE	$ROLE	$RESEAU	scram-sha-256	$MARQUE"
grep -qxF "$LIGNE" "$HBA" || echo "$LIGNE" >>"$HBA"

# 6. Taken into account: pg_hba.conf by a reload, listen_addresses only by a restart.
psql_admin -At -c 'SELECT pg_reload_conf()' >/dev/null
if ((INSTALLER)) && [[ -z $ECOUTE_AVANT ]]; then
  echo "Redémarrage de PostgreSQL pour écouter le réseau…"
  systemctl restart postgresql
fi

# 7. What each till needs.
ADRESSE=
if command -v hostname >/dev/null && ((INSTALLER)); then
  prefixe3=$(echo "$RESEAU" | cut -d. -f1-2)
  for ip in $(hostname -I 2>/dev/null); do
    [[ $ip == "$prefixe3".* ]] && ADRESSE=$ip && break
  done
fi
ADRESSE=${ADRESSE:-ADRESSE_DE_CE_PC}
cat <<FIN
Serveur prêt : base « $BASE », utilisateur « $ROLE », réseau $RESEAU autorisé.
Mot de passe gardé dans $FICHIER_MDP (lisible par l'administrateur seul).

Adresse à donner à chaque caisse (clé base de poste.conf, ou --base) :
  postgresql://$ROLE@$ADRESSE/$BASE

Sur chaque caisse, mettez le mot de passe dans ~/.pgpass, avec le compte qui lance Vimarda :
  echo "$ADRESSE:5432:*:$ROLE:MOT_DE_PASSE" >> ~/.pgpass && chmod 600 ~/.pgpass
en remplaçant MOT_DE_PASSE par le contenu de $FICHIER_MDP.
FIN
