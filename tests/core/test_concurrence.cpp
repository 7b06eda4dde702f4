// Several tills acting on the same rows at the same instant, each on its own connection:
// the store's rules hold (stock never below zero, a line never returned twice, one open
// drawer per cashier) and every operation is either whole or refused with nothing written.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/erreurs.h"
#include "core/caisse.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"

using test::compter;

namespace {

struct Issues {
    int reussies = 0;
    int refusees = 0;
    std::vector<std::string> autres;  // any failure that is not a refusal in French
};

// Runs `n` tills at once, each doing `action(i)`; a business refusal counts as refused.
Issues ensemble(int n, const std::function<void(int)>& action) {
    std::latch depart(n);
    std::mutex verrou;
    Issues issues;
    std::vector<std::thread> caisses;
    for (int i = 0; i < n; ++i)
        caisses.emplace_back([&, i] {
            depart.arrive_and_wait();
            try {
                action(i);
                std::lock_guard g(verrou);
                ++issues.reussies;
            } catch (const ErreurMetier&) {
                std::lock_guard g(verrou);
                ++issues.refusees;
            } catch (const std::exception& e) {
                std::lock_guard g(verrou);
                issues.autres.push_back(e.what());
            }
        });
    for (auto& c : caisses)
        c.join();
    return issues;
}

std::string autres(const Issues& i) {
    std::string t;
    for (const auto& a : i.autres)
        t += a + "\n";
    return t;
}

class Concurrence : public test::AvecBase {};

TEST_F(Concurrence, DesCaissesVendentLesDerniersArticlesEnMemeTemps) {
    struct Cas {
        int stock;
        int caisses;
        int quantite;
    };
    for (const Cas c :
         {Cas{1, 2, 1}, Cas{2, 3, 1}, Cas{3, 2, 2}, Cas{4, 3, 2}, Cas{5, 3, 2}, Cas{6, 3, 2}}) {
        SCOPED_TRACE("stock " + std::to_string(c.stock) + ", " + std::to_string(c.caisses) +
                     " caisses de " + std::to_string(c.quantite));
        const auto [id, sku] = models::creer_produit(
            "Dernier " + std::to_string(c.stock) + "-" + std::to_string(c.caisses), std::nullopt,
            "", "", 100, 500, c.stock);
        const auto [autre, sku_autre] = models::creer_produit(
            "Compagnon " + std::to_string(c.stock) + "-" + std::to_string(c.caisses), std::nullopt,
            "", "", 50, 250, 100);
        const Issues r = ensemble(c.caisses, [&, id = id, autre = autre](int i) {
            // Two products per cart, in both orders: a till never waits on another in a
            // circle.
            std::vector<sales::LignePanier> panier = {{id, c.quantite, 500.0}, {autre, 1, 250.0}};
            if (i % 2)
                std::swap(panier[0], panier[1]);
            sales::finaliser_vente(panier, "Espèces", "caisse" + std::to_string(i));
        });
        EXPECT_TRUE(r.autres.empty()) << autres(r);
        const int possibles = std::min(c.caisses, c.stock / c.quantite);
        EXPECT_EQ(r.reussies, possibles);
        EXPECT_EQ(r.refusees, c.caisses - possibles);

        const std::string p = std::to_string(id), a = std::to_string(autre);
        EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = " + p),
                  c.stock - possibles * c.quantite);
        EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = " + a), 100 - possibles);
        // Each sale went through whole: both lines and both movements, nothing of the
        // refused ones.
        EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE product_id = " + p), possibles);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE product_id = " + a), possibles);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE type = 'sortie' AND "
                          "product_id IN (" +
                          p + ", " + a + ")"),
                  2 * possibles);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM sales s WHERE NOT EXISTS (SELECT 1 FROM "
                          "sale_items i WHERE i.sale_id = s.id)"),
                  0);
    }
}

TEST_F(Concurrence, DeuxRetoursDeLaMemeLigneNeRendentJamaisPlusQueVendu) {
    struct Cas {
        int vendu;
        int caisses;
        int rendu;  // by each till
    };
    for (const Cas c : {Cas{2, 2, 2}, Cas{2, 2, 1}, Cas{3, 3, 2}, Cas{3, 3, 1}}) {
        SCOPED_TRACE(std::to_string(c.vendu) + " vendus, " + std::to_string(c.caisses) +
                     " caisses rendant " + std::to_string(c.rendu));
        const auto [id, sku] =
            models::creer_produit("Rendu " + std::to_string(c.vendu) + "-" +
                                      std::to_string(c.caisses) + "-" + std::to_string(c.rendu),
                                  std::nullopt, "", "", 100, 500, 10);
        const auto [vente, total] =
            sales::finaliser_vente({{id, c.vendu, 500.0}}, "Espèces", "caisse");
        const std::int64_t ligne =
            compter("SELECT id FROM sale_items WHERE sale_id = " + std::to_string(vente));

        const Issues r = ensemble(c.caisses, [&](int i) {
            retours::enregistrer_retour(vente, {{ligne, c.rendu, true}}, "Espèces",
                                        "caisse" + std::to_string(i));
        });
        EXPECT_TRUE(r.autres.empty()) << autres(r);
        const int possibles = std::min(c.caisses, c.vendu / c.rendu);
        EXPECT_EQ(r.reussies, possibles);
        EXPECT_EQ(compter("SELECT COALESCE(SUM(quantite), 0) FROM return_items WHERE "
                          "sale_item_id = " +
                          std::to_string(ligne)),
                  possibles * c.rendu);
        EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = " + std::to_string(id)),
                  10 - c.vendu + possibles * c.rendu);
        EXPECT_EQ(
            compter("SELECT COUNT(*) FROM sale_returns WHERE sale_id = " + std::to_string(vente)),
            possibles);
    }
}

TEST_F(Concurrence, UnSeulTiroirOuvertParCaissierQuandPlusieursPostesLOuvrent) {
    for (int caisses : {2, 3}) {
        SCOPED_TRACE(std::to_string(caisses) + " postes");
        const std::string vendeur = "vendeur" + std::to_string(caisses);
        const Issues r =
            ensemble(caisses, [&](int i) { caisse::ouvrir_session(vendeur, 1000.0 * (i + 1)); });
        EXPECT_TRUE(r.autres.empty()) << autres(r);
        EXPECT_EQ(r.reussies, 1);
        EXPECT_EQ(r.refusees, caisses - 1);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM cash_sessions WHERE cloture IS NULL AND vendeur "
                          "= '" +
                          vendeur + "'"),
                  1);
    }
}

// A long read (the workbook export reads each sheet in one scope) never holds up a sale:
// the sale commits while the read is open, and the read keeps the picture it began with.
TEST_F(Concurrence, UneVenteNAttendPasLaFinDUneLongueLecture) {
    const std::int64_t produit =
        models::creer_produit("Coque", std::nullopt, "", "", 500, 1000, 10).first;
    sales::finaliser_vente({{produit, 1, 1000}}, "Espèces", "avant");
    // Waiting for the reader would end in a refusal well before the read ends.
    db::BUSY_TIMEOUT_MS = 300;
    std::promise<void> lecture_ouverte, vente_finie;
    std::int64_t vues_pendant = -1;
    std::thread exportation([&] {
        db::db_lecture([&](db::Curseur& cur) {
            auto ventes = cur.requete("SELECT id FROM sales ORDER BY id");
            ventes.suivante();
            lecture_ouverte.set_value();
            vente_finie.get_future().wait();
            vues_pendant = 1;
            while (ventes.suivante())
                ++vues_pendant;
        });
    });
    lecture_ouverte.get_future().wait();
    std::string erreur;
    try {
        sales::finaliser_vente({{produit, 2, 1000}}, "Espèces", "pendant");
    } catch (const std::exception& e) {
        erreur = e.what();
    }
    vente_finie.set_value();
    exportation.join();
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(vues_pendant, 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 2);
    EXPECT_EQ(compter("SELECT quantite FROM products"), 7);
}

}  // namespace
