/*
 * Reads and edits the categories table through the caller's Curseur, each function a few SQL
 * statements with no rules of its own. Every row read is turned into a Ligne by depuis. fusionner
 * runs four statements in an order that moves the products and stocktake links before the source
 * category's row is deleted.
 */
#include "database/categories.h"

namespace db::categories {

namespace {
Ligne depuis(const db::Ligne& l) {
    // base is stored as an integer, and any nonzero value reads as true.
    return {l.entier("id"), l.texte("nom"), l.entier("ordre"), l.entier("base") != 0};
}
}  // namespace

std::vector<Ligne> toutes(Curseur& cur) {
    std::vector<Ligne> liste;
    for (const db::Ligne& l : cur.tous("SELECT * FROM categories ORDER BY ordre, id"))
        liste.push_back(depuis(l));
    return liste;
}

std::optional<Ligne> lire(Curseur& cur, std::int64_t id) {
    // The dialect supplies the clause appended to the query, so one call serves engines whose
    // syntax for it differs.
    auto l = cur.un("SELECT * FROM categories WHERE id = ?" + cur.dialecte().pour_modifier(), id);
    if (!l)
        return std::nullopt;
    return depuis(*l);
}

std::int64_t creer(Curseur& cur, const std::string& nom) {
    // The new ordre is one more than the current maximum: an empty table gives 1, and a highest
    // ordre of 4 gives 5.
    return cur.inserer(
        "INSERT INTO categories (nom, ordre) VALUES (?, (SELECT COALESCE(MAX(ordre), 0) + 1"
        " FROM categories)) RETURNING id",
        nom);
}

void renommer(Curseur& cur, std::int64_t id, const std::string& nom) {
    cur.executer("UPDATE categories SET nom = ? WHERE id = ?", nom, id);
}

void placer(Curseur& cur, std::int64_t id, std::int64_t ordre) {
    cur.executer("UPDATE categories SET ordre = ? WHERE id = ?", ordre, id);
}

std::int64_t nombre_produits(Curseur& cur, std::int64_t id) {
    return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM products WHERE category_id = ?", id)
        .value_or(0);
}

std::int64_t fusionner(Curseur& cur, std::int64_t source, std::int64_t cible) {
    // The returned count comes from this update, so it counts only the products moved.
    const std::int64_t deplaces =
        cur.executer("UPDATE products SET category_id = ? WHERE category_id = ?", cible, source);
    // A stocktake that covered the merged category now covers the one it joined.
    cur.executer(
        "INSERT INTO stock_count_categories (count_id, category_id) SELECT s.count_id, ? FROM"
        " stock_count_categories s WHERE s.category_id = ? AND NOT EXISTS (SELECT 1 FROM"
        " stock_count_categories t WHERE t.count_id = s.count_id AND t.category_id = ?)",
        cible, source, cible);
    // Only after the copy are the source's links removed, and the category row goes last, when
    // nothing refers to it.
    cur.executer("DELETE FROM stock_count_categories WHERE category_id = ?", source);
    cur.executer("DELETE FROM categories WHERE id = ?", source);
    return deplaces;
}

void supprimer(Curseur& cur, std::int64_t id) {
    cur.executer("DELETE FROM categories WHERE id = ?", id);
}

}  // namespace db::categories
