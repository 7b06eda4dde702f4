#include "database/conformite.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <map>
#include <set>

#include "database/db.h"
#include "database/migrations.h"
#include "database/moteur_sqlite.h"

namespace conformite {

namespace {

namespace fs = std::filesystem;

struct Schema {
    std::map<std::string, std::string> objets;  // name -> type (table, index, trigger, view)
    std::map<std::string, std::string> sql;     // name -> statement, for indexes
    std::map<std::string, std::set<std::string>> colonnes;  // table -> columns
};

Schema lire_schema(SQLite::Database& d) {
    Schema s;
    // SQLite's own objects (autoindexes, sqlite_sequence) follow from the tables.
    SQLite::Statement q(d,
                        "SELECT type, name, COALESCE(sql, '') FROM sqlite_master "
                        "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (q.executeStep()) {
        const std::string type = q.getColumn(0).getString(), nom = q.getColumn(1).getString();
        s.objets[nom] = type;
        // Only index statements are kept. Tables are compared by column names, and triggers and
        // views by name and type alone.
        if (type == "index")
            s.sql[nom] = q.getColumn(2).getString();
    }
    for (const auto& [nom, type] : s.objets) {
        if (type != "table")
            continue;
        SQLite::Statement c(d, "SELECT name FROM pragma_table_info(?)");
        c.bind(1, nom);
        while (c.executeStep())
            s.colonnes[nom].insert(c.getColumn(0).getString());
    }
    return s;
}

// The schema a fresh store of this program has: the tables, then every migration.
const Schema& schema_du_programme() {
    // The static is initialised once, on the first call, and later calls reuse it. The in-memory
    // database closes when the lambda returns, after its schema has been copied out.
    static const Schema schema = [] {
        SQLite::Database memoire(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        auto connexion = db::sur_sqlite(memoire);
        db::Curseur cur(*connexion);
        cur.script(db::SCHEMA);
        migrations::appliquer_migrations(cur);
        return lire_schema(memoire);
    }();
    return schema;
}

// "table « x » absente", "déclencheur « x » inconnu"...
std::string objet(const std::string& type, const std::string& nom, const std::string& etat) {
    // table and view take the feminine ending, so "absent" becomes "absente" while an index stays
    // "absent". trigger and view are translated, and other types are printed as they are.
    const bool feminin = type == "table" || type == "view";
    const std::string mot = type == "trigger" ? "déclencheur" : type == "view" ? "vue" : type;
    return mot + " « " + nom + " » " + etat + (feminin ? "e" : "");
}

std::vector<std::string> comparer(SQLite::Database& d) {
    const Schema& attendu = schema_du_programme();
    const Schema present = lire_schema(d);
    std::vector<std::string> ecarts;
    for (const auto& [nom, type] : attendu.objets) {
        auto p = present.objets.find(nom);
        // An object found under another type also counts as absent, and the loop over present
        // objects does not report it again as unknown.
        if (p == present.objets.end() || p->second != type)
            ecarts.push_back(objet(type, nom, "absent"));
    }
    for (const auto& [table, colonnes] : attendu.colonnes) {
        auto p = present.colonnes.find(table);
        if (p == present.colonnes.end())
            continue;  // said above
        for (const std::string& c : colonnes)
            if (!p->second.count(c))
                ecarts.push_back("colonne « " + table + "." + c + " » absente");
        for (const std::string& c : p->second)
            if (!colonnes.count(c))
                ecarts.push_back("colonne « " + table + "." + c + " » inconnue");
    }
    for (const auto& [nom, type] : present.objets) {
        auto a = attendu.objets.find(nom);
        if (a == attendu.objets.end())
            ecarts.push_back(objet(type, nom, "inconnu"));
        else if (type == "index" && a->second == "index" &&
                 present.sql.at(nom) != attendu.sql.at(nom))
            ecarts.push_back(objet(type, nom, "modifié"));
    }
    return ecarts;
}

}  // namespace

// The salt must be non-empty with an even number of hex digits, followed by 64 hex digits after
// the colon; either case is accepted. "ab12:" plus 64 hex digits passes, while a three-digit salt
// fails the parity test.
bool empreinte_bien_formee(const std::string& valeur) {
    const auto deux_points = valeur.find(':');
    if (deux_points == std::string::npos || deux_points == 0 || deux_points % 2 != 0 ||
        valeur.size() - deux_points - 1 != 64)
        return false;
    for (std::size_t i = 0; i < valeur.size(); ++i) {
        const char c = valeur[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (i != deux_points && !hex)
            return false;
    }
    return true;
}

std::vector<std::string> ecarts_schema(const fs::path& fichier) {
    // The file is opened read-only, so this check never changes it.
    SQLite::Database d(fichier, SQLite::OPEN_READONLY, db::BUSY_TIMEOUT_MS);
    return comparer(d);
}

std::vector<std::string> preparer_et_verifier(const fs::path& fichier) {
    SQLite::Database d(fichier, SQLite::OPEN_READWRITE, db::BUSY_TIMEOUT_MS);
    d.exec("PRAGMA foreign_keys = ON");  // as every connection of the program
    {
        // What the program's own start-up does to a store of an older version, here on
        // the copy: a copy it could not bring up to date is refused now.
        SQLite::Transaction t(d, SQLite::TransactionBehavior::IMMEDIATE);
        auto connexion = db::sur_sqlite(d);
        db::Curseur cur(*connexion);
        cur.script(db::SCHEMA);
        migrations::appliquer_migrations(cur);
        t.commit();
    }
    std::vector<std::string> raisons = comparer(d);
    // Schema gaps end the check here, before the later queries run on tables that may lack
    // columns.
    if (!raisons.empty())
        return raisons;
    std::set<std::string> tables;
    // foreign_key_check yields a row for each offending row. The set reduces them to one message
    // per table.
    SQLite::Statement fk(d, "PRAGMA foreign_key_check");
    while (fk.executeStep())
        tables.insert(fk.getColumn(0).getString());
    for (const std::string& t : tables)
        raisons.push_back("des lignes de « " + t + " » renvoient à des enregistrements absents");
    bool admin = false;
    SQLite::Statement q(d, "SELECT mdp_hash FROM users WHERE role = 'admin'");
    // Stops at the first administrator whose hash is non-null and well formed; a null hash never
    // counts.
    while (!admin && q.executeStep())
        admin = !q.getColumn(0).isNull() && empreinte_bien_formee(q.getColumn(0).getString());
    if (!admin)
        raisons.push_back("aucun compte administrateur n'a de mot de passe utilisable");
    return raisons;
}

}  // namespace conformite
