/*
 * Turns SQLite failures on the store file config::DB_PATH into the sentences shown to the user,
 * and inspects that file before it is opened. message_probleme picks a sentence from the primary
 * result code; for damage it points to the backup folder when copies exist there.
 * verifier_avant_ouverture refuses a path that is not a regular file and a folder or file that
 * cannot be written. It then compares each table present with the columns of the first release's
 * schema, built in memory, leaving aside those that migrations add. Its failures are thrown as
 * ErreurBase carrying a SQLite code.
 */
#include "database/problemes.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <set>
#include <system_error>

#include "base/config.h"
#include "database/db.h"
#include "database/migrations.h"
#include "database/moteur_sqlite.h"

namespace db {

namespace fs = std::filesystem;

namespace {

std::string chemin() {
    return config::DB_PATH.string();
}

std::string endommagee(const std::string& detail) {
    std::error_code ec;
    bool copies = false;
    // An error while listing (the folder does not exist, for instance) ends the scan and counts as
    // no copy, which chooses the second piece of advice.
    for (fs::directory_iterator it(dossier_sauvegardes(), ec), fin; !ec && it != fin;
         it.increment(ec))
        copies = copies || it->path().extension() == ".db";
    return "La base de données « " + chemin() + " » est endommagée (" + detail + "). " +
           (copies ? "Des copies se trouvent dans " + dossier_sauvegardes().string() +
                         " : restaurez la plus récente."
                   : "Aucune copie n'existe encore dans " + dossier_sauvegardes().string() +
                         " : gardez ce fichier tel quel et faites-le examiner.");
}

std::string lecture_seule(const std::string& raison) {
    return "La base de données « " + chemin() + " » ne peut pas être modifiée (" + raison +
           ") : rendez le fichier et son dossier « " + config::DB_PATH.parent_path().string() +
           " » accessibles en écriture, puis relancez le programme.";
}

// Columns that no migration adds: a table lacking one of them was not written by this
// program, and no release could read it.
std::map<std::string, std::set<std::string>> colonnes_requises() {
    // Pairs of (table, column) that migrations add: an older store may lack them, so they are not
    // required.
    static const std::set<std::pair<std::string, std::string>> AJOUTEES = {
        {"sales", "vendeur"},
        {"products", "code_barres"},
        {"users", "doit_changer_mdp"},
        {"sale_items", "cout_unitaire"}};
    SQLite::Database memoire(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    memoire.exec(SCHEMA);
    std::map<std::string, std::set<std::string>> requises;
    SQLite::Statement q(memoire,
                        "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'");
    while (q.executeStep()) {
        std::pair<std::string, std::string> c{q.getColumn(0).getString(),
                                              q.getColumn(1).getString()};
        if (!AJOUTEES.count(c))
            requises[c.first].insert(c.second);
    }
    return requises;
}

bool inscriptible(const fs::path& p) {
    // AT_EACCESS checks with the process's effective ids.
    return ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

fs::path dossier_sauvegardes() {
    return config::DB_PATH.parent_path() / "sauvegardes";
}

std::optional<std::string> message_probleme(int code, const std::string& detail) {
    // The low byte of an extended code is its primary code, so an extended I/O error falls under
    // SQLITE_IOERR.
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
            return endommagee(detail.empty() ? "contenu illisible" : detail);
        case SQLITE_NOTADB:
            return endommagee(detail.empty() ? "ce fichier n'est pas une base de données" : detail);
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return lecture_seule("fichier ou dossier en lecture seule");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "La base est utilisée par un autre programme (« " + chemin() +
                   " ») : fermez-le ou attendez qu'il ait fini, puis réessayez.";
        case SQLITE_FULL:
            return "Le disque est plein : la base de données « " + chemin() +
                   " » ne peut plus être modifiée. Libérez de la place, puis réessayez.";
        case SQLITE_IOERR:
            return "L'écriture ou la lecture de la base de données « " + chemin() +
                   " » a échoué (disque plein, retiré ou défaillant). Libérez de la place ou "
                   "vérifiez le disque, puis réessayez.";
        case SQLITE_CANTOPEN:
            return "La base de données « " + chemin() +
                   " » ne peut pas être ouverte : vérifiez que son dossier existe et est "
                   "accessible, et qu'aucun dossier ne porte le nom du fichier.";
        // For any other code there is no sentence, and the caller keeps its own message.
        default:
            return std::nullopt;
    }
}

void verifier_avant_ouverture() {
    const fs::path base = config::DB_PATH;
    const fs::path dossier = base.parent_path();
    std::error_code ec;
    // Given an error_code, status does not throw; a missing or unreachable path reads as not
    // existing.
    const auto etat = fs::status(base, ec);
    if (fs::exists(etat) && !fs::is_regular_file(etat))
        throw ErreurBase(ErreurBase::Genre::introuvable,
                         "La base de données « " + base.string() +
                             " » n'est pas un fichier (un dossier ou autre chose porte son nom) : "
                             "renommez-le ou déplacez-le, puis relancez le programme.",
                         "", SQLITE_CANTOPEN);
    // The journal is made beside the store: its folder must take files too.
    if (!inscriptible(dossier))
        throw erreur_sqlite(SQLITE_READONLY, -1, "");
    // A missing store is created later; there is nothing yet to inspect.
    if (!fs::exists(etat))
        return;
    if (!inscriptible(base))
        throw erreur_sqlite(SQLITE_READONLY, -1, "");

    try {
        // Opened read-only, so the check neither creates nor changes anything.
        SQLite::Database lecture(base, SQLite::OPEN_READONLY);
        // A newer release's store is refused as such by init_db, whatever its tables.
        if (lecture.execAndGet("PRAGMA user_version").getInt() > migrations::VERSION_CIBLE)
            return;
        std::map<std::string, std::set<std::string>> presentes;
        SQLite::Statement q(lecture,
                            "SELECT m.name, p.name FROM sqlite_master m, "
                            "pragma_table_info(m.name) p WHERE m.type = 'table'");
        while (q.executeStep())
            presentes[q.getColumn(0).getString()].insert(q.getColumn(1).getString());
        // A missing table is fine, since the schema script creates it. A present table lacking a
        // required column is reported as damaged.
        for (const auto& [table, requises] : colonnes_requises()) {
            auto trouvee = presentes.find(table);
            if (trouvee == presentes.end())
                continue;  // created by the schema script
            for (const std::string& c : requises)
                if (!trouvee->second.count(c))
                    throw ErreurBase(
                        ErreurBase::Genre::endommagee,
                        endommagee("la table « " + table + " » n'a pas la colonne « " + c + " »"),
                        "", SQLITE_CORRUPT);
        }
    } catch (const ErreurBase&) {
        // The ErreurBase thrown above passes through unchanged.
        throw;
    } catch (const SQLite::Exception& e) {
        // A SQLite failure while reading (not a database, locked) becomes the store's error, with
        // its primary and extended codes.
        throw erreur_sqlite(e.getErrorCode(), e.getExtendedErrorCode(), e.what());
    }
}

}  // namespace db
