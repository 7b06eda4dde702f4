/*
 * Changes the stock outside of sales. Each writing function checks its quantity first, then
 * changes the stock and writes the matching movement, stamped with horloge::maintenant_iso(),
 * inside one db::db_cursor scope, so a failure in either step rolls back both. The history is read
 * through db::db_lecture by the detail overload, which moves each database row into a
 * MouvementHistorique.
 */
#include "core/inventory.h"

#include "base/bornes.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "database/db.h"
#include "database/stock.h"

namespace inventory {

namespace {

void ecrire_mouvement(db::Curseur& cur, std::int64_t product_id, const char* type,
                      std::int64_t quantite, const std::string& motif) {
    db::stock::ecrire_mouvement(cur, product_id, type, quantite, motif, horloge::maintenant_iso());
}

std::int64_t stock_actuel(db::Curseur& cur, std::int64_t product_id) {
    auto stock = db::stock::quantite(cur, product_id);
    if (!stock)
        throw ErreurMetier("Produit introuvable.");
    return *stock;
}

}  // namespace

void entree_stock(std::int64_t product_id, std::int64_t quantite, const std::string& motif) {
    if (quantite <= 0)
        throw ErreurMetier("La quantité doit être positive.");
    // Only the upper bound is left to bornes::verifier_quantite, since 0 and negative quantities
    // are refused just above.
    bornes::verifier_quantite(quantite, "l'entrée en stock");
    db::db_cursor([&](db::Curseur& cur) {
        // No lookup: an unknown id breaks the movement's reference and rolls back.
        db::stock::ajouter(cur, product_id, quantite);
        ecrire_mouvement(cur, product_id, "entree", quantite, motif);
    });
}

// The stock is read before it is lowered, so an unknown product throws "Produit introuvable." and
// a short stock names what is left: stock 3, quantity 5 gives "Stock insuffisant (disponible :
// 3)." A stock equal to the quantity may go down to exactly 0.
void sortie_stock(std::int64_t product_id, std::int64_t quantite, const std::string& motif) {
    if (quantite <= 0)
        throw ErreurMetier("La quantité doit être positive.");
    db::db_cursor([&](db::Curseur& cur) {
        const std::int64_t stock = stock_actuel(cur, product_id);
        if (stock < quantite)
            throw ErreurMetier("Stock insuffisant (disponible : " + std::to_string(stock) + ").");
        db::stock::ajouter(cur, product_id, -quantite);
        ecrire_mouvement(cur, product_id, "sortie", quantite, motif);
    });
}

// Worked case: stock 10, target 7 gives a difference of -3; if a sale brings the stock to 9 before
// the write, ajouter_si_inchange fails, the stock is read again and -2 is written. The loop makes
// five tries (essai 0 to 4) before giving up with ErreurMetier.
void ajuster_stock(std::int64_t product_id, std::int64_t nouvelle_quantite,
                   const std::string& motif) {
    if (nouvelle_quantite < 0)
        throw ErreurMetier("La quantité ne peut pas être négative.");
    db::db_cursor([&](db::Curseur& cur) {
        // The difference is added to the stock only while it is still the one read: a sale
        // committed in between (on a shared server) is neither lost nor overwritten; the
        // stock is read again instead.
        for (int essai = 0;; ++essai) {
            const std::int64_t stock = stock_actuel(cur, product_id);
            const std::int64_t difference = nouvelle_quantite - stock;
            if (db::stock::ajouter_si_inchange(cur, product_id, difference, stock)) {
                // The movement carries the signed difference, so a count equal to the stock still
                // writes a movement of 0.
                ecrire_mouvement(cur, product_id, "ajustement", difference, motif);
                return;
            }
            if (essai == 4)
                throw ErreurMetier("Le stock de ce produit change sans cesse : réessayez.");
        }
    });
}

std::vector<MouvementHistorique> historique_mouvements(std::optional<std::int64_t> product_id,
                                                       std::int64_t limite) {
    return db::db_lecture(
        [&](db::Curseur& cur) { return detail::historique_mouvements(cur, product_id, limite); });
}

namespace detail {

std::vector<MouvementHistorique> historique_mouvements(db::Curseur& cur,
                                                       std::optional<std::int64_t> product_id,
                                                       std::int64_t limite) {
    // A product_id of 0 is read the same as no product: the movements of every product are listed.
    const bool un_seul = product_id && *product_id != 0;
    std::vector<MouvementHistorique> liste;
    for (db::stock::Mouvement& l :
         db::stock::mouvements(cur, un_seul ? product_id : std::nullopt, limite)) {
        MouvementHistorique m;
        m.id = l.id;
        m.product_id = l.product_id;
        m.type = std::move(l.type);
        m.quantite = l.quantite;
        m.motif = std::move(l.motif);
        m.date = std::move(l.date);
        m.produit = std::move(l.produit);
        m.sku = std::move(l.sku);
        liste.push_back(std::move(m));
    }
    return liste;
}

}  // namespace detail

}  // namespace inventory
