/*
 * Reads and writes for sale returns: sold lines with what already came back, return headers and
 * lines, the sale's row lock, and bringing an archived product back. Each function issues its SQL
 * on the caller's cursor and maps columns to the header's structs.
 */
#include "database/retours.h"

namespace db::retours {

namespace {

// Shared by both sold-line readers, which append either an ORDER BY or an extra AND; the trailing
// space lets them concatenate. `deja` is 0 for a line with no return, through COALESCE.
const char* const LIGNE_VENDUE =
    "SELECT si.id, si.product_id, p.sku, p.nom, si.quantite, si.prix_unitaire, p.archive,"
    " (SELECT COALESCE(SUM(ri.quantite), 0) FROM return_items ri"
    "  WHERE ri.sale_item_id = si.id) AS deja"
    " FROM sale_items si JOIN products p ON p.id = si.product_id WHERE si.sale_id = ? ";

// Field order follows `LigneVendue`: the sold quantity goes to `vendu`, `deja` to `deja_retourne`,
// and any non-zero `archive` reads as true.
LigneVendue vendue_de(const Ligne& l) {
    return {l.entier("id"),          l.entier("product_id"),  l.texte("sku"),
            l.texte("nom"),          l.entier("quantite"),    l.entier("deja"),
            l.reel("prix_unitaire"), l.entier("archive") != 0};
}

}  // namespace

std::vector<LigneVendue> lignes_vendues(Curseur& cur, std::int64_t sale_id) {
    std::vector<LigneVendue> r;
    for (const Ligne& l : cur.tous(std::string(LIGNE_VENDUE) + "ORDER BY si.id", sale_id))
        r.push_back(vendue_de(l));
    return r;
}

std::optional<LigneVendue> ligne_vendue(Curseur& cur, std::int64_t sale_id,
                                        std::int64_t sale_item_id) {
    // Filtering on both the sale and the line id keeps a line of another sale from being found.
    auto l = cur.un(std::string(LIGNE_VENDUE) + "AND si.id = ?", sale_id, sale_item_id);
    if (!l)
        return std::nullopt;
    return vendue_de(*l);
}

std::pair<std::int64_t, double> totaux(Curseur& cur, std::int64_t sale_id) {
    auto t = cur.un(
        "SELECT COUNT(*) AS nb, COALESCE(SUM(total), 0) AS total FROM sale_returns"
        " WHERE sale_id = ?",
        sale_id);
    // An aggregate with no GROUP BY always yields one row, so the dereference holds; a sale with
    // no returns gives 0 and 0.0.
    return {t->entier("nb"), t->reel("total")};
}

bool verrouiller_vente(Curseur& cur, std::int64_t sale_id) {
    // The dialect's suffix carries the locking clause; the row exists exactly when one comes back.
    return cur.un("SELECT 1 FROM sales WHERE id = ?" + cur.dialecte().pour_modifier(), sale_id)
        .has_value();
}

std::int64_t inserer(Curseur& cur, const Retour& r, const std::string& caisse) {
    return cur.inserer(
        "INSERT INTO sale_returns (sale_id, date, vendeur, mode_remboursement, total, motif,"
        " caisse) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
        r.sale_id, r.date, r.vendeur, r.mode_remboursement, r.total, r.motif, caisse);
}

void inserer_lignes(Curseur& cur, const std::vector<LigneRetour>& lignes) {
    // One statement prepared for all lines and run again for each; an empty vector writes nothing.
    auto article = cur.requete(
        "INSERT INTO return_items (return_id, sale_item_id, quantite, prix_unitaire,"
        " remis_en_stock, motif) VALUES (?, ?, ?, ?, ?, ?)");
    for (const LigneRetour& l : lignes)
        Curseur::relancer(article, l.return_id, l.sale_item_id, l.quantite, l.prix_unitaire,
                          l.remis_en_stock, l.motif);
}

std::optional<Retour> retour(Curseur& cur, std::int64_t id) {
    auto l = cur.un("SELECT * FROM sale_returns WHERE id = ?", id);
    if (!l)
        return std::nullopt;
    return Retour{l->entier("id"),         l->entier("sale_id"),           l->texte("date"),
                  l->texte_opt("vendeur"), l->texte("mode_remboursement"), l->reel("total"),
                  l->texte_opt("motif")};
}

std::vector<LigneRetour> lignes(Curseur& cur, std::int64_t return_id) {
    std::vector<LigneRetour> r;
    // The inner joins supply product id, name and sku; a return line whose sale line or product is
    // gone is left out.
    for (const Ligne& l :
         cur.tous("SELECT ri.*, si.product_id AS product_id, p.nom AS nom, p.sku AS sku"
                  " FROM return_items ri JOIN sale_items si ON si.id = ri.sale_item_id"
                  " JOIN products p ON p.id = si.product_id"
                  " WHERE ri.return_id = ? ORDER BY ri.id",
                  return_id))
        r.push_back({l.entier("id"), l.entier("return_id"), l.entier("sale_item_id"),
                     l.entier("product_id"), l.entier("quantite"), l.reel("prix_unitaire"),
                     l.entier("remis_en_stock") != 0, l.texte_opt("motif"), l.texte("nom"),
                     l.texte("sku")});
    return r;
}

std::optional<ProduitArchive> produit_archive(Curseur& cur, std::int64_t product_id) {
    // Only archived rows match, so an active or unknown product both give nothing.
    auto p =
        cur.un("SELECT nom, code_barres FROM products WHERE id = ? AND archive = 1", product_id);
    if (!p)
        return std::nullopt;
    return ProduitArchive{p->texte("nom"), p->texte_opt("code_barres")};
}

std::optional<std::string> detenteur_du_code(Curseur& cur, std::int64_t product_id,
                                             const std::string& code) {
    // Excluding `product_id` itself and archived products leaves only an active rival holding the
    // same code.
    return cur.scalaire<std::string>(
        "SELECT nom FROM products WHERE archive = 0 AND id <> ? AND code_barres = ?", product_id,
        code);
}

void desarchiver(Curseur& cur, std::int64_t product_id) {
    cur.executer("UPDATE products SET archive = 0 WHERE id = ?", product_id);
}

}  // namespace db::retours
