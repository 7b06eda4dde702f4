#include "core/inventory.h"

#include "base/bornes.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "database/db.h"

namespace inventory {

namespace {

void ecrire_mouvement(db::Curseur& cur, std::int64_t product_id, const char* type,
                      std::int64_t quantite, const std::string& motif) {
    cur.executer(
        "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
        "VALUES (?, ?, ?, ?, ?)",
        product_id, type, quantite, motif, horloge::maintenant_iso());
}

std::int64_t stock_actuel(db::Curseur& cur, std::int64_t product_id) {
    auto stock = cur.un("SELECT quantite FROM products WHERE id = ?", product_id);
    if (!stock)
        throw ErreurMetier("Produit introuvable.");
    return stock->entier("quantite");
}

}  // namespace

void entree_stock(std::int64_t product_id, std::int64_t quantite, const std::string& motif) {
    if (quantite <= 0)
        throw ErreurMetier("La quantité doit être positive.");
    bornes::verifier_quantite(quantite, "l'entrée en stock");
    db::db_cursor([&](db::Curseur& cur) {
        // No lookup: an unknown id breaks the movement's reference and rolls back.
        cur.executer("UPDATE products SET quantite = quantite + ? WHERE id = ?", quantite,
                     product_id);
        ecrire_mouvement(cur, product_id, "entree", quantite, motif);
    });
}

void sortie_stock(std::int64_t product_id, std::int64_t quantite, const std::string& motif) {
    if (quantite <= 0)
        throw ErreurMetier("La quantité doit être positive.");
    db::db_cursor([&](db::Curseur& cur) {
        const std::int64_t stock = stock_actuel(cur, product_id);
        if (stock < quantite)
            throw ErreurMetier("Stock insuffisant (disponible : " + std::to_string(stock) + ").");
        cur.executer("UPDATE products SET quantite = quantite - ? WHERE id = ?", quantite,
                     product_id);
        ecrire_mouvement(cur, product_id, "sortie", quantite, motif);
    });
}

void ajuster_stock(std::int64_t product_id, std::int64_t nouvelle_quantite,
                   const std::string& motif) {
    if (nouvelle_quantite < 0)
        throw ErreurMetier("La quantité ne peut pas être négative.");
    db::db_cursor([&](db::Curseur& cur) {
        const std::int64_t stock = stock_actuel(cur, product_id);
        // The count is written as such; the movement keeps the signed difference.
        cur.executer("UPDATE products SET quantite = ? WHERE id = ?", nouvelle_quantite,
                     product_id);
        ecrire_mouvement(cur, product_id, "ajustement", nouvelle_quantite - stock, motif);
    });
}

std::vector<MouvementHistorique> historique_mouvements(std::optional<std::int64_t> product_id,
                                                       std::int64_t limite) {
    const bool un_seul = product_id && *product_id != 0;
    return db::db_lecture([&](db::Curseur& cur) {
        // Newest first through the date index (rowid breaks ties inside it), so the latest
        // movements are read without sorting the whole table.
        const std::string sql =
            "SELECT m.*, p.nom AS produit, p.sku AS sku FROM stock_movements m "
            "JOIN products p ON p.id = m.product_id " +
            std::string(un_seul ? "WHERE m.product_id = ? " : "") +
            "ORDER BY m.date DESC, m.id DESC LIMIT ?";
        auto stmt = un_seul ? cur.requete(sql, *product_id, limite) : cur.requete(sql, limite);
        std::vector<MouvementHistorique> liste;
        while (stmt.suivante()) {
            db::Ligne l(stmt);
            MouvementHistorique m;
            m.id = l.entier("id");
            m.product_id = l.entier("product_id");
            m.type = l.texte("type");
            m.quantite = l.entier("quantite");
            m.motif = l.texte_opt("motif");
            m.date = l.texte("date");
            m.produit = l.texte("produit");
            m.sku = l.texte("sku");
            liste.push_back(std::move(m));
        }
        return liste;
    });
}

}  // namespace inventory
