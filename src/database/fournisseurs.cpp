/*
 * Maps the suppliers table to Fournisseur records through the caller's Curseur; every read goes
 * through depuis, so a column renamed there changes all readers at once.
 */
#include "database/fournisseurs.h"

namespace db::fournisseurs {

namespace {
Fournisseur depuis(const Ligne& l) {
    return {l.entier("id"), l.texte("nom"), l.texte_opt("telephone"), l.texte_opt("note"),
            l.texte("cree_le")};
}
}  // namespace

std::vector<Fournisseur> tous(Curseur& cur) {
    std::vector<Fournisseur> liste;
    for (const Ligne& l : cur.tous("SELECT * FROM suppliers"))
        liste.push_back(depuis(l));
    return liste;
}

std::optional<Fournisseur> lire(Curseur& cur, std::int64_t id) {
    auto l = cur.un("SELECT * FROM suppliers WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return depuis(*l);
}

// The id comes back from RETURNING; f.id is ignored and cree_le is taken as the caller gives it.
std::int64_t creer(Curseur& cur, const Fournisseur& f) {
    return cur.inserer(
        "INSERT INTO suppliers (nom, telephone, note, cree_le) VALUES (?, ?, ?, ?) RETURNING id",
        f.nom, f.telephone, f.note, f.cree_le);
}

// cree_le is never rewritten; true only when exactly one row matched the id.
bool modifier(Curseur& cur, const Fournisseur& f) {
    return cur.executer("UPDATE suppliers SET nom = ?, telephone = ?, note = ? WHERE id = ?", f.nom,
                        f.telephone, f.note, f.id) == 1;
}

// value_or(0) turns an absent scalar into zero receptions.
std::int64_t nombre_receptions(Curseur& cur, std::int64_t id) {
    return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM receptions WHERE supplier_id = ?", id)
        .value_or(0);
}

// Receptions are not checked here; nombre_receptions gives the count a caller can test first.
void supprimer(Curseur& cur, std::int64_t id) {
    cur.executer("DELETE FROM suppliers WHERE id = ?", id);
}

}  // namespace db::fournisseurs
