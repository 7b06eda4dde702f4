#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/attente.h"
#include "core/auth.h"
#include "core/demo.h"
#include "core/inventaire.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/maison.h"

namespace {

using test::AvecBase;

constexpr const char* MAINTENANT = "2026-03-18T16:00:00";  // a Wednesday afternoon

template <class T>
T une_valeur(const char* sql) {
    return db::db_cursor([&](db::Curseur& c) { return c.scalaire<T>(sql).value(); });
}

class Demo : public AvecBase {
protected:
    Demo() {
        auth::assurer_utilisateurs_defaut();
        horloge::fixer(MAINTENANT);
    }
};

TEST_F(Demo, UnMoisDeVentesCoherentAvecLeStock) {
    // The same day gives the same shop: the guide's pictures can be remade.
    demo::Bilan premier = demo::remplir();
    EXPECT_EQ(horloge::maintenant_iso(), MAINTENANT);  // the clock is left as it was
    test::MaisonTemp autre;                            // a second home, loaded now
    db::init_db();
    auth::assurer_utilisateurs_defaut();
    horloge::fixer(MAINTENANT);
    demo::Bilan bilan = demo::remplir();
    EXPECT_EQ(bilan.produits, premier.produits);
    EXPECT_EQ(bilan.ventes, premier.ventes);
    EXPECT_DOUBLE_EQ(bilan.chiffre_affaires, premier.chiffre_affaires);
    // One customer's cart waits at the till.
    auto tickets = attente::lister_tickets();
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(tickets[0].libelle, "Client parti chercher son téléphone");
    EXPECT_EQ(tickets[0].articles, 2);

    // About sixty products, each base category stocked, each with its QR picture.
    auto produits = models::lister_produits();
    EXPECT_EQ(bilan.produits, static_cast<std::int64_t>(produits.size()));
    EXPECT_GE(produits.size(), 55u);
    EXPECT_LE(produits.size(), 65u);
    std::set<std::string> categories;
    for (const auto& p : produits) {
        ASSERT_TRUE(p.categorie) << p.nom;
        categories.insert(*p.categorie);
        ASSERT_TRUE(p.qr_path) << p.nom;
        EXPECT_TRUE(std::filesystem::exists(*p.qr_path)) << *p.qr_path;
        EXPECT_GT(p.prix_vente, p.prix_achat) << p.nom;
        EXPECT_GE(p.quantite, 0) << p.nom;
        if (p.code_barres) {  // makers' codes, found as a scanner reads them
            EXPECT_EQ(models::produit_par_code(*p.code_barres)->id, p.id);
        }
    }
    EXPECT_EQ(categories.size(), models::lister_categories().size());

    // Sales on every day of the month, none in the future, today's included.
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(*) FROM sales"), bilan.ventes);
    EXPECT_GE(bilan.ventes, 150);
    EXPECT_EQ(une_valeur<std::string>("SELECT MIN(substr(date, 1, 10)) FROM sales"), "2026-02-16");
    EXPECT_LE(une_valeur<std::string>("SELECT MAX(date) FROM sales"), MAINTENANT);
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(DISTINCT substr(date, 1, 10)) FROM sales"),
              31);
    EXPECT_GT(sales::ventes_du_jour().nombre, 0);
    EXPECT_DOUBLE_EQ(une_valeur<double>("SELECT ROUND(CAST(SUM(total) AS NUMERIC), 2) FROM sales"),
                     bilan.chiffre_affaires);
    EXPECT_DOUBLE_EQ(
        une_valeur<double>("SELECT ROUND(CAST(SUM(quantite * prix_unitaire) AS NUMERIC), 2) "
                           "FROM sale_items"),
        bilan.chiffre_affaires);
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(*) FROM sales WHERE vendeur IS NULL OR "
                                       "vendeur NOT IN ('admin', 'vendeur')"),
              0);

    // Every unit in stock is accounted for by its movements.
    EXPECT_EQ(une_valeur<std::int64_t>(
                  "SELECT COUNT(*) FROM products p WHERE p.quantite != (SELECT COALESCE(SUM("
                  "CASE m.type WHEN 'sortie' THEN -m.quantite ELSE m.quantite END), 0) "
                  "FROM stock_movements m WHERE m.product_id = p.id)"),
              0);
    // The mid-month delivery came in by two receptions, one per supplier, at new costs.
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(*) FROM suppliers"), 2);
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(DISTINCT supplier_id) FROM receptions"
                                       " WHERE statut = 'validée'"),
              2);
    EXPECT_GT(une_valeur<std::int64_t>("SELECT COUNT(*) FROM stock_movements WHERE type = "
                                       "'entree' AND motif LIKE 'Réception #%'"),
              0);
    EXPECT_GT(une_valeur<std::int64_t>("SELECT COUNT(*) FROM reception_items"
                                       " WHERE cout_apres <> cout_avant"),
              0);

    // One count validated a week ago, with a few variances.
    auto comptes = inventaire::lister_inventaires();
    ASSERT_EQ(comptes.size(), 1u);
    EXPECT_EQ(comptes[0].statut, "validé");
    EXPECT_EQ(comptes[0].perimetre, "Câbles");
    EXPECT_EQ(comptes[0].clos_le, "2026-03-11T20:40:00");
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(*) FROM stock_movements WHERE type = "
                                       "'ajustement' AND motif = 'Inventaire #1'"),
              3);

    // A few sales at the wholesale prices, each line at its product's.
    EXPECT_GE(une_valeur<std::int64_t>("SELECT COUNT(*) FROM sales WHERE gros <> 0"), 3);
    EXPECT_EQ(
        une_valeur<std::int64_t>(
            "SELECT COUNT(*) FROM sales s JOIN sale_items si ON si.sale_id = s.id"
            " JOIN products p ON p.id = si.product_id"
            " WHERE s.gros <> 0 AND (p.prix_gros IS NULL OR si.prix_unitaire <> p.prix_gros)"),
        0);

    // A few alerts to show, not a shop in distress.
    auto alertes = models::produits_en_alerte();
    EXPECT_GE(alertes.size(), 2u);
    EXPECT_LE(alertes.size(), produits.size() / 3);
}

TEST_F(Demo, RefuseUnMagasinQuiAServi) {
    models::creer_produit("Coque maison");
    try {
        demo::remplir();
        FAIL() << "un magasin en service a été rempli";
    } catch (const ErreurMetier& e) {
        EXPECT_NE(std::string(e.what()).find("dossier neuf"), std::string::npos) << e.what();
    }
    EXPECT_EQ(models::lister_produits().size(), 1u);
    EXPECT_EQ(une_valeur<std::int64_t>("SELECT COUNT(*) FROM sales"), 0);
}

}  // namespace
