/*
 * Tests the stock operations (receipt, exit, adjustment) and the movement history against the
 * database prepared by test::AvecBase. The fixture fixes the clock and creates one product,
 * "Coque", with a stock of 5. Every test works on that product through its id. Each refused
 * operation must throw ErreurMetier with its exact message and leave the store fingerprint
 * unchanged. Each accepted change must write exactly one movement carrying its type, signed
 * quantity, reason and the current clock time. History must come back newest first and be filtered
 * by product and by limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/inventory.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"

using test::compter;

namespace {

class Stock : public test::AvecBase {
protected:
    // The fixed clock makes movement dates predictable. The last argument to creer_produit is the
    // opening stock, so the product starts at 5 and gets its "Stock initial" movement here.
    Stock() {
        horloge::fixer("2026-06-01T09:00:00");
        id = models::creer_produit("Coque", std::nullopt, "", "", 0, 0, 5).first;
    }

    // Reads the stored quantity fresh on each call, so it reflects every write made since the last
    // check.
    std::int64_t stock() const { return models::produit_par_id(id)->quantite; }

    // The newest movement of the product.
    inventory::MouvementHistorique dernier() const {
        // A limit of 1 keeps only the newest movement. EXPECT_EQ does not stop the test, so an
        // empty history still fails afterwards, when at(0) throws.
        auto h = inventory::historique_mouvements(id, 1);
        EXPECT_EQ(h.size(), 1u);
        return h.at(0);
    }

    std::int64_t id = 0;
};

// Each case runs against the untouched stock of 5. This is why "sortie au-delà" asks for 6, the
// smallest refused exit, and why its message reports 5 as available.
TEST_F(Stock, ChaqueRefusDonneSonMessageEtNEcritRien) {
    struct Cas {
        const char* quoi;
        std::function<void()> operation;
        std::string message;
    };
    const std::vector<Cas> cas = {
        {"entrée de 0", [&] { inventory::entree_stock(id, 0); }, "La quantité doit être positive."},
        {"entrée négative", [&] { inventory::entree_stock(id, -2); },
         "La quantité doit être positive."},
        {"sortie de 0", [&] { inventory::sortie_stock(id, 0); }, "La quantité doit être positive."},
        {"sortie au-delà", [&] { inventory::sortie_stock(id, 6); },
         "Stock insuffisant (disponible : 5)."},
        {"sortie d'un inconnu", [&] { inventory::sortie_stock(999, 1); }, "Produit introuvable."},
        {"ajustement négatif", [&] { inventory::ajuster_stock(id, -1); },
         "La quantité ne peut pas être négative."},
        {"ajustement d'un inconnu", [&] { inventory::ajuster_stock(999, 1); },
         "Produit introuvable."},
    };
    // The fingerprint is taken once, so a write leaked by any case shows up in that case's
    // comparison and in every later one.
    const auto avant = test::empreinte();
    for (const Cas& c : cas) {
        try {
            c.operation();
            // Reached only when the operation returns normally. An exception other than
            // ErreurMetier escapes the loop and fails the test.
            ADD_FAILURE() << c.quoi << " accepté";
        } catch (const ErreurMetier& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.quoi;
        }
        EXPECT_EQ(test::empreinte(), avant) << c.quoi;
    }

    // No lookup on receipt: the store's reference error, and nothing written.
    EXPECT_THROW(inventory::entree_stock(999, 3), db::ErreurBase);
    EXPECT_EQ(test::empreinte(), avant);
}

// The cases share one product and build on each other: 5 + 3 = 8, then 10, then 10 − 4 = 6.
// Adjusting to 2 records −4, the new count minus the old. Adjusting to 2 again records 0.
// Adjusting to 9 records +7. Exiting 9 leaves 0. An adjustment always writes a movement, even when
// the count does not move. Without an explicit reason the defaults apply: "Réapprovisionnement",
// "Sortie manuelle" and "Inventaire".
TEST_F(Stock, ChaqueChangementEcritUnMouvement) {
    struct Cas {
        std::function<void()> operation;
        std::int64_t stock;
        const char* type;
        std::int64_t quantite;
        const char* motif;
    };
    const std::vector<Cas> cas = {
        {[&] { inventory::entree_stock(id, 3); }, 8, "entree", 3, "Réapprovisionnement"},
        {[&] { inventory::entree_stock(id, 2, "Retour client"); }, 10, "entree", 2,
         "Retour client"},
        {[&] { inventory::sortie_stock(id, 4); }, 6, "sortie", 4, "Sortie manuelle"},
        {[&] { inventory::ajuster_stock(id, 2); }, 2, "ajustement", -4, "Inventaire"},
        {[&] { inventory::ajuster_stock(id, 2, "Recomptage"); }, 2, "ajustement", 0, "Recomptage"},
        {[&] { inventory::ajuster_stock(id, 9); }, 9, "ajustement", 7, "Inventaire"},
        {[&] { inventory::sortie_stock(id, 9); }, 0, "sortie", 9, "Sortie manuelle"},
        {[&] { inventory::ajuster_stock(id, 0); }, 0, "ajustement", 0, "Inventaire"},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        // Each step gets its own timestamp, so the date check ties the newest movement to this
        // step and not to an earlier one.
        horloge::avancer(std::chrono::seconds(1));
        cas[i].operation();
        auto m = dernier();
        EXPECT_EQ(stock(), cas[i].stock) << i;
        EXPECT_EQ(m.type, cas[i].type) << i;
        EXPECT_EQ(m.quantite, cas[i].quantite) << i;
        EXPECT_EQ(m.motif, cas[i].motif) << i;
        EXPECT_EQ(m.date, horloge::maintenant_iso()) << i;
        EXPECT_EQ(m.produit, "Coque");
        EXPECT_EQ(m.sku, "ACC-0001");
    }
    // The stored stock is the sum of the movements, adjustments applied.
    EXPECT_EQ(compter("SELECT SUM(CASE type WHEN 'sortie' THEN -quantite ELSE quantite END) "
                      "FROM stock_movements WHERE product_id = ?",
                      id),
              stock());
}

// Expected history: the two opening stocks, then the sale's two exits at the same instant, then
// the receipt five seconds later. The filtered and limited calls then count these same five rows:
// "Câble" alone has its opening stock and its sale exit.
TEST_F(Stock, LHistoriqueVaDuPlusRecentEtFiltreParProduit) {
    auto autre = models::creer_produit("Câble", std::nullopt, "", "", 0, 0, 2).first;
    // Same second for the sale's movements: ties are broken by id, newest first.
    auto vente = sales::finaliser_vente({{id, 1, 100}, {autre, 1, 100}}).first;
    // Moving the clock forward puts the receipt strictly after the sale, so it comes first by date
    // alone.
    horloge::avancer(std::chrono::seconds(5));
    inventory::entree_stock(id, 1);

    std::vector<std::string> vus;
    for (const auto& m : inventory::historique_mouvements())
        vus.push_back(m.sku + " " + m.type + " " + m.motif.value_or(""));
    // The sale's movements use "Vente #" followed by the sale id as their reason.
    const std::string motif = "Vente #" + std::to_string(vente);
    EXPECT_THAT(vus, ::testing::ElementsAre("ACC-0001 entree Réapprovisionnement",
                                            "ACC-0002 sortie " + motif, "ACC-0001 sortie " + motif,
                                            "ACC-0002 entree Stock initial",
                                            "ACC-0001 entree Stock initial"));
    EXPECT_EQ(inventory::historique_mouvements(autre).size(), 2u);
    EXPECT_EQ(inventory::historique_mouvements(0).size(), 5u);  // 0: every product
    EXPECT_EQ(inventory::historique_mouvements(std::nullopt, 2).size(), 2u);
}

// The rows are inserted directly, one second apart, bypassing the inventory functions. With the
// opening-stock movement that makes 211 rows, so an unlimited call must stop at 200.
TEST_F(Stock, LaLimiteParDefautEstDeDeuxCents) {
    db::db_cursor([&](db::Curseur& cur) {
        for (int i = 0; i < 210; ++i)
            cur.executer(
                "INSERT INTO stock_movements (product_id, type, quantite, motif, date) "
                "VALUES (?, 'entree', 1, 'x', ?)",
                id, horloge::iso(horloge::maintenant() + std::chrono::seconds(i)));
    });
    auto h = inventory::historique_mouvements();
    ASSERT_EQ(h.size(), 200u);
    // History is newest first, so the first date is strictly later than the last.
    EXPECT_GT(h.front().date, h.back().date);
}

}  // namespace
