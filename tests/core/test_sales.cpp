/*
 * Tests for finishing a sale: each test starts from the fixture's three products with the clock
 * fixed, then checks what the sale wrote through detail_vente, the product stock, stock_movements
 * and the store's empreinte fingerprint. Refusals go through refus, which turns an ErreurMetier
 * into its message so a case can compare it with the expected text. Besides single sales, the
 * tests cover a stock taken by another till between the check and the write, sales of deleted
 * products, the day's figures, history order and the amount limits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/inventory.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using test::compter;

namespace {

// Three products: "Coque" 2500 (cost 1800) stock 5, "Câble" 1500 (cost 0) stock 3,
// "Chargeur" 6000 (cost 4000) stock 1.
class Ventes : public test::AvecBase {
protected:
    // The fixed clock makes every sale written here dated 2026-05-10T14:30:00. creer_produit
    // returns a pair whose first member is the new product's id.
    Ventes() {
        horloge::fixer("2026-05-10T14:30:00");
        coque = models::creer_produit("Coque", 1, "", "", 1800, 2500, 5).first;
        cable = models::creer_produit("Câble", 3, "", "", 0, 1500, 3).first;
        chargeur = models::creer_produit("Chargeur", 2, "", "", 4000, 6000, 1).first;
    }

    static std::int64_t stock(std::int64_t id) { return models::produit_par_id(id)->quantite; }

    // An accepted cart is really sold and written, so "(acceptée)" means the store changed.
    // Exceptions other than ErreurMetier are not caught here and fail the test.
    static std::string refus(const std::vector<sales::LignePanier>& panier) {
        try {
            sales::finaliser_vente(panier);
        } catch (const ErreurMetier& e) {
            return e.what();
        }
        return "(acceptée)";
    }

    std::int64_t coque = 0, cable = 0, chargeur = 0;
};

TEST_F(Ventes, ChaqueRefusDonneSonMessageEtNEcritRien) {
    struct Cas {
        const char* quoi;
        std::vector<sales::LignePanier> panier;
        std::string message;
    };
    // Checks run over the whole cart before anything is written. In "un produit sur deux lignes",
    // each line of 3 fits the stock of 5, but the lines add up to 6, which is refused.
    const std::vector<Cas> cas = {
        {"panier vide", {}, "Le panier est vide."},
        {"produit inconnu",
         {{coque, 1, 2500}, {999, 1, 10}},
         "Produit introuvable dans le panier."},
        {"troisième ligne au-delà du stock",
         {{coque, 2, 2500}, {cable, 3, 1500}, {chargeur, 2, 6000}},
         "Stock insuffisant pour « Chargeur » (disponible : 1, demandé : 2)."},
        {"un produit sur deux lignes",
         {{coque, 3, 2500}, {cable, 1, 1500}, {coque, 3, 2500}},
         "Stock insuffisant pour « Coque » (disponible : 5, demandé : 6)."},
        {"quantité nulle",
         {{cable, 1, 1500}, {coque, 0, 2500}},
         "Quantité invalide pour « Coque »."},
        // A negative line would otherwise hide an excess on another line of the product.
        {"quantité négative",
         {{coque, 7, 2500}, {coque, -2, 2500}},
         "Quantité invalide pour « Coque »."},
        // Past these limits sums overflow, stocks turn into floating-point values and
        // totals into infinities.
        {"deux lignes du plus grand entier",
         {{coque, INT64_MAX, 2500}, {coque, INT64_MAX, 2500}},
         "Quantité demandée trop grande dans le panier."},
        {"plus d'un million d'unités",
         {{coque, 1'000'001, 2500}},
         "Quantité invalide pour « Coque » : elle doit être comprise entre 1 et 1 000 000."},
        {"prix infini",
         {{cable, 1, 1500}, {coque, 1, std::numeric_limits<double>::infinity()}},
         "Montant invalide : le prix de « Coque » doit être un nombre d'au plus "
         "1 000 000 000 000."},
        {"prix qui n'est pas un nombre",
         {{coque, 1, std::numeric_limits<double>::quiet_NaN()}},
         "Montant invalide : le prix de « Coque » doit être un nombre d'au plus "
         "1 000 000 000 000."},
        {"prix de 1e308 vendu deux fois",
         {{coque, 1, 1e308}, {coque, 1, 1e308}},
         "Montant invalide : le prix de « Coque » doit être un nombre d'au plus "
         "1 000 000 000 000."},
        {"total au-delà du plafond",
         {{coque, 2, 1e12}},
         "Montant invalide : le total de la vente doit être un nombre d'au plus "
         "1 000 000 000 000."},
    };
    // The fingerprint is compared after each case, so a refusal that had already written earlier
    // lines of its cart would show up at once.
    const auto avant = test::empreinte();
    for (const Cas& c : cas) {
        EXPECT_EQ(refus(c.panier), c.message) << c.quoi;
        EXPECT_EQ(test::empreinte(), avant) << c.quoi;
    }
    EXPECT_EQ(stock(coque), 5);
    EXPECT_EQ(stock(cable), 3);
    EXPECT_EQ(stock(chargeur), 1);
}

// Another till sells between this sale's check and its write: a trigger on new sales
// takes units away at that moment. The stock goes down only if enough is left, else the
// whole sale is refused with nothing written.
TEST_F(Ventes, UnStockVenduAilleursEntreLeControleEtLEcritureNeDescendJamaisSousZero) {
    // stock is the count set before the sale. pris_ailleurs is what the trigger removes once the
    // sale row is inserted. stock_apres is the count expected afterwards.
    struct Cas {
        std::int64_t stock, pris_ailleurs;
        std::vector<sales::LignePanier> panier;
        std::string message;
        std::int64_t stock_apres;
    };
    // First case: 5 − 1 leaves 4, and selling 3 leaves 1. Second case: 5 − 2 leaves 3, but the
    // cart asks for 2 + 2 = 4, so the sale is refused and the count returns to 5 because the
    // trigger's removal is undone with it. Third case: 1 − 1 leaves 0.
    const std::vector<Cas> cas = {
        {5, 1, {{coque, 3, 2500}}, "(acceptée)", 1},
        {5,
         2,
         {{coque, 2, 2500}, {cable, 1, 1500}, {coque, 2, 2500}},
         "Stock insuffisant pour « Coque » (disponible : 3, demandé : 4).",
         5},
        {1,
         1,
         {{cable, 1, 1500}, {coque, 1, 2500}},
         "Stock insuffisant pour « Coque » (disponible : 0, demandé : 1).",
         1},
    };
    for (const Cas& c : cas) {
        db::db_cursor([&](db::Curseur& cur) {
            cur.executer("UPDATE products SET quantite = ? WHERE id = ?", c.stock, coque);
            const std::string retrait = "UPDATE products SET quantite = quantite - " +
                                        std::to_string(c.pris_ailleurs) +
                                        " WHERE id = " + std::to_string(coque) + ";";
            // On a PostgreSQL server the trigger must call a plpgsql function. The file store
            // accepts the UPDATE directly in the trigger body.
            if (test::sur_serveur())
                cur.script(
                    "CREATE OR REPLACE FUNCTION autre_caisse() RETURNS trigger"
                    " LANGUAGE plpgsql AS $$ BEGIN " +
                    retrait +
                    " RETURN NULL; END $$;"
                    "DROP TRIGGER IF EXISTS autre_caisse ON sales;"
                    "CREATE TRIGGER autre_caisse AFTER INSERT ON sales FOR EACH ROW"
                    " EXECUTE FUNCTION autre_caisse()");
            else
                cur.script(
                    "DROP TRIGGER IF EXISTS autre_caisse;"
                    "CREATE TRIGGER autre_caisse AFTER INSERT ON sales BEGIN " +
                    retrait + " END");
        });
        const auto avant = test::empreinte();
        EXPECT_EQ(refus(c.panier), c.message) << c.message;
        // An accepted sale changes the store, so the fingerprint is compared only for refusals.
        if (c.message != "(acceptée)") {
            EXPECT_EQ(test::empreinte(), avant) << c.message;
        }
        EXPECT_EQ(stock(coque), c.stock_apres) << c.message;
    }
    // The store itself refuses a count below zero, whoever writes it.
    try {
        // After the last case Coque holds 1, so taking 2 would reach −1. The trigger is dropped
        // first so that only the direct UPDATE runs.
        db::db_cursor([&](db::Curseur& cur) {
            cur.script(test::sur_serveur() ? "DROP TRIGGER autre_caisse ON sales"
                                           : "DROP TRIGGER autre_caisse");
            cur.executer("UPDATE products SET quantite = quantite - 2 WHERE id = ?", coque);
        });
        ADD_FAILURE() << "un stock négatif a été écrit";
    } catch (const db::ErreurBase& e) {
        EXPECT_EQ(e.genre(), db::ErreurBase::Genre::contrainte);
    }
    EXPECT_EQ(stock(coque), 1);
}

TEST_F(Ventes, UneVenteEcritTouteSaTraceDansUneTransaction) {
    // The total is 5000 + 4200 = 9200, priced at the cart's prices.
    auto [id, total] = sales::finaliser_vente({{coque, 2, 2500}, {cable, 3, 1400}}, "Carte");
    EXPECT_EQ(total, 2 * 2500 + 3 * 1400);

    auto detail = sales::detail_vente(id);
    ASSERT_TRUE(detail.vente);
    EXPECT_EQ(detail.vente->date, "2026-05-10T14:30:00");
    EXPECT_EQ(detail.vente->total, total);
    EXPECT_EQ(detail.vente->mode_paiement, "Carte");
    // No seller was passed, so none is recorded.
    EXPECT_FALSE(detail.vente->vendeur);
    ASSERT_EQ(detail.lignes.size(), 2u);
    const auto& l0 = detail.lignes[0];
    const auto& l1 = detail.lignes[1];
    EXPECT_EQ(l0.nom, "Coque");
    EXPECT_EQ(l0.sku, "ACC-0001");
    EXPECT_EQ(l0.quantite, 2);
    // The unit cost is copied from the product at the time of sale.
    EXPECT_EQ(l0.cout_unitaire, 1800);
    EXPECT_EQ(l0.sous_total, 5000);
    EXPECT_EQ(l1.nom, "Câble");
    EXPECT_EQ(l1.prix_unitaire, 1400);  // the cart's price, not the catalogue's
    EXPECT_EQ(l1.cout_unitaire, 0);
    EXPECT_LT(l0.id, l1.id);

    EXPECT_EQ(stock(coque), 3);
    EXPECT_EQ(stock(cable), 0);  // exactly the stock is accepted
    const std::string motif = "Vente #" + std::to_string(id);
    // Each cart line gets its own 'sortie' movement, labelled "Vente #" followed by the sale id.
    EXPECT_EQ(
        compter("SELECT COUNT(*) FROM stock_movements WHERE type = 'sortie' AND motif = ? "
                "AND ((product_id = ? AND quantite = 2) OR (product_id = ? AND quantite = 3))",
                motif, coque, cable),
        2);

    // The cost stays frozen when the purchase price changes later.
    models::modifier_produit(coque, {{"prix_achat", 2000.0}});
    EXPECT_EQ(sales::detail_vente(id).lignes[0].cout_unitaire, 1800);
}

TEST_F(Ventes, DeuxLignesDUnProduitDansLeStockSontAcceptees) {
    // The lines total 2×2500 + 3×2000 = 11000 and use up all 5 units. The two lines of the same
    // product stay two movements and are not merged.
    auto [id, total] =
        sales::finaliser_vente({{coque, 2, 2500}, {coque, 3, 2000}}, "Espèces", "awa");
    EXPECT_EQ(total, 11000);
    EXPECT_EQ(stock(coque), 0);
    EXPECT_EQ(sales::detail_vente(id).vente->vendeur, "awa");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE motif = ?",
                      "Vente #" + std::to_string(id)),
              2);
}

TEST_F(Ventes, LaVenteDUnProduitSupprimeGardeSesLignes) {
    // The sale totals 2500 + 6000 = 8500.
    auto [id, total] = sales::finaliser_vente({{coque, 1, 2500}, {chargeur, 1, 6000}});
    models::supprimer_produit(coque);  // sold: archived
    auto detail = sales::detail_vente(id);
    EXPECT_EQ(detail.vente->total, 8500);
    ASSERT_EQ(detail.lignes.size(), 2u);
    EXPECT_EQ(detail.lignes[0].nom, "Coque");
    EXPECT_EQ(detail.lignes[0].sous_total + detail.lignes[1].sous_total, 8500);
    // A cart still holding it cannot sell it any more.
    EXPECT_EQ(refus({{coque, 1, 2500}}), "Produit introuvable dans le panier.");

    // An unknown id gives an empty detail instead of an error.
    auto absente = sales::detail_vente(999);
    EXPECT_FALSE(absente.vente);
    EXPECT_TRUE(absente.lignes.empty());
}

TEST_F(Ventes, LesChiffresDuJourNeComptentQueCeJour) {
    EXPECT_EQ(sales::ventes_du_jour().nombre, 0);
    EXPECT_EQ(sales::ventes_du_jour().chiffre_affaires, 0);

    // A sale at 23:59:59 the day before is not counted in the 2026-05-10 figures.
    horloge::fixer("2026-05-09T23:59:59");
    sales::finaliser_vente({{chargeur, 1, 6000}});
    horloge::fixer("2026-05-10T00:00:00");
    // A price of 0.125 makes the day's sum 1500.125, which is reported as 1500.12.
    sales::finaliser_vente({{coque, 1, 0.125}});
    sales::finaliser_vente({{cable, 1, 1500}});
    auto jour = sales::ventes_du_jour();
    EXPECT_EQ(jour.nombre, 2);
    EXPECT_EQ(jour.chiffre_affaires, 1500.12);  // 1500.125 rounds half to even
}

TEST_F(Ventes, LHistoriqueVaDuPlusRecentAuPlusAncien) {
    EXPECT_TRUE(sales::historique_ventes().empty());
    // Sale i is dated i/2 seconds after now, so sales 148 and 149 share second 74. Each total
    // equals its i.
    db::db_cursor([](db::Curseur& cur) {
        for (int i = 0; i < 150; ++i)
            // Two sales per second: equal timestamps are broken by id, newest first.
            cur.executer("INSERT INTO sales (date, total, mode_paiement) VALUES (?, ?, 'Espèces')",
                         horloge::iso(horloge::maintenant() + std::chrono::seconds(i / 2)),
                         static_cast<double>(i));
    });
    auto ventes = sales::historique_ventes();
    // With no argument the history stops at 100 rows: totals 149 down to 50.
    ASSERT_EQ(ventes.size(), 100u);
    for (std::size_t i = 0; i < ventes.size(); ++i)
        EXPECT_EQ(ventes[i].total, 149.0 - static_cast<double>(i));
    // Ids start at 1 in the empty table, so the newest sale, i = 149, has id 150.
    EXPECT_EQ(ventes.front().id, 150);
    EXPECT_EQ(sales::historique_ventes(3).size(), 3u);
}

TEST_F(Ventes, LePlafondLuiMemeEstAccepteEtLesAutresEcrituresSontBornees) {
    // A price of exactly 1e12 on the single Chargeur in stock is accepted. The three writes after
    // it each go past a limit: the stock count, an infinite price and 1e13.
    EXPECT_NO_THROW(sales::finaliser_vente({{chargeur, 1, 1e12}}));
    EXPECT_THROW(inventory::entree_stock(coque, INT64_MAX), ErreurMetier);
    EXPECT_THROW(
        models::creer_produit("Or", 1, "", "", 0, std::numeric_limits<double>::infinity(), 1),
        ErreurMetier);
    EXPECT_THROW(models::modifier_produit(coque, {{"prix_vente", 1e13}}), ErreurMetier);
    // Coque's stock and price show that the refused writes changed nothing.
    EXPECT_EQ(stock(coque), 5);
    EXPECT_EQ(models::produit_par_id(coque)->prix_vente, 2500);
}

}  // namespace
