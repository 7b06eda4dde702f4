/*
 * Runs the SQL for product quantities and the movement log through the caller's Curseur, leaving
 * transactions to the caller. The conditional updates report success only when exactly one row
 * changed.
 */
#include "database/stock.h"

namespace db::stock {

std::optional<std::int64_t> quantite(Curseur& cur, std::int64_t product_id) {
    auto l = cur.un("SELECT quantite FROM products WHERE id = ?", product_id);
    // An unknown id yields no row, hence nothing.
    if (!l)
        return std::nullopt;
    return l->entier("quantite");
}

void ajouter(Curseur& cur, std::int64_t product_id, std::int64_t difference) {
    // An unknown product changes no row, silently.
    cur.executer("UPDATE products SET quantite = quantite + ? WHERE id = ?", difference,
                 product_id);
}

bool ajouter_si_inchange(Curseur& cur, std::int64_t product_id, std::int64_t difference,
                         std::int64_t attendu) {
    // Quantity 5, attendu 5, difference -2 gives 3 and true; if another write left 4, no row
    // matches and false is returned. An unknown product also gives false.
    return cur.executer("UPDATE products SET quantite = quantite + ? WHERE id = ? AND quantite = ?",
                        difference, product_id, attendu) == 1;
}

bool ajouter_sans_negatif(Curseur& cur, std::int64_t product_id, std::int64_t difference) {
    // Quantity 3 with difference -5: 3-5=-2 fails the condition, so nothing changes and false is
    // returned. The difference fills two placeholders.
    return cur.executer(
               "UPDATE products SET quantite = quantite + ? WHERE id = ? AND quantite + ? >= 0",
               difference, product_id, difference) == 1;
}

void ecrire_mouvement(Curseur& cur, std::int64_t product_id, const std::string& type,
                      std::int64_t quantite, const std::string& motif, const std::string& date) {
    cur.executer(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
        "VALUES (?, ?, ?, ?, ?)",
        product_id, type, quantite, motif, date);
}

std::vector<Mouvement> mouvements(Curseur& cur, std::optional<std::int64_t> product_id,
                                  std::int64_t limite) {
    // Newest first through the date index (the id breaks ties inside it), so the latest
    // movements are read without sorting the whole table.
    const std::string sql =
        "SELECT m.*, p.nom AS produit, p.sku AS sku FROM stock_movements m "
        "JOIN products p ON p.id = m.product_id " +
        std::string(product_id ? "WHERE m.product_id = ? " : "") +
        "ORDER BY m.date DESC, m.id DESC LIMIT ?";
    // Arguments follow the placeholders: product id, then limit.
    auto stmt = product_id ? cur.requete(sql, *product_id, limite) : cur.requete(sql, limite);
    std::vector<Mouvement> liste;
    while (stmt.suivante()) {
        Ligne l(stmt);
        liste.push_back({l.entier("id"), l.entier("product_id"), l.texte("type"),
                         l.entier("quantite"), l.texte_opt("motif"), l.texte("date"),
                         l.texte("produit"), l.texte("sku")});
    }
    return liste;
}

}  // namespace db::stock
