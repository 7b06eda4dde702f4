#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/erreurs.h"

// Copies of the store that are whole or absent, and putting such a copy back in its place.
namespace sauvegarde {

namespace fs = std::filesystem;

// A copy that could not be written; what() is "Sauvegarde impossible : {raison}".
class ErreurSauvegarde : public ErreurMetier {
public:
    explicit ErreurSauvegarde(const std::string& raison);
    const std::string& raison() const { return m_raison; }

private:
    std::string m_raison;
};

// A restore that could not write what it needed (space, rights); what() is
// "Restauration impossible : {raison}". The store is unchanged then.
class ErreurRestauration : public ErreurMetier {
public:
    explicit ErreurRestauration(const std::string& raison);
    const std::string& raison() const { return m_raison; }

private:
    std::string m_raison;
};

// A file refused for a restore; what() is "Restauration refusée : {raison}".
class CopieRefusee : public ErreurMetier {
public:
    explicit CopieRefusee(const std::string& raison);
    const std::string& raison() const { return m_raison; }

private:
    std::string m_raison;
};

// Writes a consistent copy of the database `source` to `cible` through SQLite's online
// backup (one read transaction: the copy holds no half-done change, a WAL's content is
// included, and the store's write-ahead journal lets sales commit meanwhile). The copy goes to a
// temporary file beside `cible`, is checked (the quick integrity check, or the whole one when
// `complete`; schema version and page count equal to the source's), synced, then renamed
// over `cible`. What a killed copy to the same target left there is removed first. On any failure
// no file is left there and ErreurSauvegarde is thrown. Returns the schema version copied.
// `progres`, when given, is called after each slice of pages with the pages copied and
// the total; returning false cancels the copy (ErreurSauvegarde "copie annulée", no file).
using Progression = std::function<bool(int faites, int total)>;
int copier_base(const fs::path& source, const fs::path& cible, const Progression& progres = {},
                bool complete = false);

// What a copy holds, shown before a restore.
struct Resume {
    std::string date;  // "YYYY-MM-DDTHH:MM:SS": from the file's name when it carries one
    int version = 0;
    std::int64_t produits = 0;
    std::int64_t ventes = 0;
    std::optional<std::string> derniere_vente;
};

// Checks a file for a restore without changing it: a SQLite database, each page and its
// structure sound (the quick integrity check: the restore runs the whole one, once, on the
// copy it puts in place), a schema version not newer than the program's, the tables
// present. Throws CopieRefusee.
Resume examiner_copie(const fs::path& fichier);

// Replaces the store by the copy `fichier`. The copy is first taken into a temporary file
// beside the store (the whole integrity check runs there, the only one of the restore),
// brought to the program's version by its own migrations and checked
// there as the program's own store (conformite::preparer_et_verifier; throws
// CopieRefusee, nothing changed); the current
// store is saved as "stock-{horodatage}-avant-restauration.db" among the backups; the
// checked file is then renamed over the store (the store is the old one or the new one at
// every instant), and the program opens it (init_db): when that fails the former file is
// put back and CopieRefusee is thrown. A copy that cannot be written throws
// ErreurRestauration, nothing changed. Opens no connection that
// outlives it; the caller makes sure nothing else uses the store meanwhile. Returns the
// path of the copy of the former store, if there was one.
std::optional<fs::path> restaurer_base(const fs::path& fichier);

// DATA_DIR / "sauvegardes".
fs::path dossier_sauvegardes();

// "stock-{AAAAMMJJ-HHMMSS}{suffixe}.db" at the clock's local time.
std::string nom_horodate(const std::string& suffixe);

namespace detail {
// The program's own opening of a restored store (init_db); tests make it fail.
extern std::function<void()> ouverture;
// The French reason for a system error number while writing `cible`.
std::string raison_systeme(int erreur, const fs::path& cible);
// The time stamp of a name "stock-AAAAMMJJ-HHMMSS...", as "YYYY-MM-DDTHH:MM:SS".
std::optional<std::string> horodatage_du_nom(const std::string& nom);
}  // namespace detail

// What the other modules use of the helpers above, under this module's own name.
using detail::horodatage_du_nom;
using detail::ouverture;
using detail::raison_systeme;

}  // namespace sauvegarde
