/*
 * Key-value access to the `settings` table; each function runs one statement on the caller's
 * cursor, and `ecrire` upserts so that a key keeps a single row.
 */
#include "database/reglages.h"

namespace db::reglages {

std::map<std::string, std::string> tous(Curseur& cur) {
    std::map<std::string, std::string> valeurs;
    // A key stored twice would keep its last row's value, but the upsert in `ecrire` keeps one row
    // per key.
    for (const Ligne& l : cur.tous("SELECT cle, valeur FROM settings"))
        valeurs[l.texte("cle")] = l.texte("valeur");
    return valeurs;
}

std::optional<std::string> lire(Curseur& cur, std::string_view cle) {
    return cur.scalaire<std::string>("SELECT valeur FROM settings WHERE cle = ?", cle);
}

void ecrire(Curseur& cur, std::string_view cle, std::string_view valeur) {
    // The conflict on `cle` turns a second write into an update of the existing row.
    cur.executer(
        "INSERT INTO settings (cle, valeur) VALUES (?, ?) "
        "ON CONFLICT(cle) DO UPDATE SET valeur = excluded.valeur",
        cle, valeur);
}

void effacer(Curseur& cur, std::string_view cle) {
    cur.executer("DELETE FROM settings WHERE cle = ?", cle);
}

}  // namespace db::reglages
