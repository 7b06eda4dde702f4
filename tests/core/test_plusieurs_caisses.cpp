// Several tills on one store: every row a till writes names it, a sale tried again after a
// lost connection is found instead of written twice, and the last unit sold by another till
// is refused in words the cashier understands.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/poste.h"
#include "core/caisse.h"
#include "core/historique.h"
#include "core/liaison.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/reports_fixture.h"
#include "core/retours.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"

using test::compter;

namespace {

class PlusieursCaisses : public test::AvecBase {
protected:
    void TearDown() override { config::CAISSE = config::CAISSE_DEFAUT; }

    std::int64_t produit(const std::string& nom, std::int64_t stock) {
        return models::creer_produit(nom, std::nullopt, "", "", 100, 500, stock).first;
    }
    std::string caisse_de(const std::string& table, std::int64_t id) {
        return db::db_cursor([&](db::Curseur& cur) {
            return cur.scalaire<std::string>("SELECT caisse FROM " + table + " WHERE id = ?", id)
                .value_or("?");
        });
    }
};

TEST_F(PlusieursCaisses, ChaqueEcritureNommeLaCaisseDuPoste) {
    const std::int64_t p = produit("Câble", 10);
    // The first till, as an older store knows it, then a second one on the same store.
    const auto [vente1, t1] = sales::finaliser_vente({{p, 1, 500.0}}, "Espèces", "awa");
    config::CAISSE = "Comptoir 2";
    const std::int64_t session = caisse::ouvrir_session("awa", 1000);
    const std::int64_t mouvement = caisse::mouvement_caisse(session, "entree", 500, "Monnaie");
    const paiements::VentePayee vente2 = paiements::finaliser_vente_payee(
        {{p, 2, 500.0}}, {{"Espèces", 1000.0}}, std::string("awa"), session);
    const auto [retour, rendu] = retours::enregistrer_retour(
        vente2.id, {{compter("SELECT id FROM sale_items WHERE sale_id = ?", vente2.id), 1, true}},
        "Espèces", "awa");

    EXPECT_EQ(caisse_de("sales", vente1), "Caisse 1");
    EXPECT_EQ(caisse_de("sales", vente2.id), "Comptoir 2");
    EXPECT_EQ(sales::detail_vente(vente2.id).vente->caisse, "Comptoir 2");
    EXPECT_EQ(caisse_de("cash_sessions", session), "Comptoir 2");
    EXPECT_EQ(caisse_de("cash_movements", mouvement), "Comptoir 2");
    EXPECT_EQ(caisse_de("sale_returns", retour), "Comptoir 2");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_payments WHERE caisse = 'Comptoir 2'"), 1);

    // The till this PC is opens its own drawer: the same cashier may have one on each till.
    EXPECT_EQ(caisse::session_ouverte("awa")->caisse, "Comptoir 2");
    config::CAISSE = "Caisse 1";
    EXPECT_FALSE(caisse::session_ouverte("awa"));
    caisse::ouvrir_session("awa", 0);
    EXPECT_THROW(caisse::ouvrir_session("awa", 0), ErreurMetier);

    EXPECT_EQ(caisse::caisses_connues(), (std::vector<std::string>{"Caisse 1", "Comptoir 2"}));
    // The sales history finds a till's sales by the sale's own till.
    historique::FiltreVentes f;
    f.caisse = "Caisse 1";
    const auto trouvees = historique::page_ventes(f, 0, 10);
    ASSERT_EQ(trouvees.size(), 1u);
    EXPECT_EQ(trouvees[0].id, vente1);
    EXPECT_EQ(trouvees[0].caisse, "Caisse 1");
}

TEST_F(PlusieursCaisses, UneVenteReessayeeAvecSaCleNEstEnregistreeQuUneFois) {
    const std::int64_t p = produit("Coque", 5);
    sales::Conditions c;
    c.cle = sales::nouvelle_cle();
    const paiements::VentePayee premiere =
        paiements::finaliser_vente_payee({{p, 2, 500.0}}, {{"Espèces", 2000.0}}, "awa", {}, c);
    EXPECT_FALSE(premiere.deja_enregistree);
    // The answer was lost with the connection: the till sends the same sale again.
    const paiements::VentePayee reprise =
        paiements::finaliser_vente_payee({{p, 2, 500.0}}, {{"Espèces", 2000.0}}, "awa", {}, c);
    EXPECT_TRUE(reprise.deja_enregistree);
    EXPECT_EQ(reprise.id, premiere.id);
    EXPECT_EQ(reprise.total, premiere.total);
    EXPECT_EQ(reprise.monnaie, 1000);
    EXPECT_EQ(sales::finaliser_vente({{p, 2, 500.0}}, "Espèces", "awa", c).first, premiere.id);

    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_payments"), 1);
    EXPECT_EQ(compter("SELECT quantite FROM products WHERE id = ?", p), 3);

    // Another cart has another key: a sale of its own.
    c.cle = sales::nouvelle_cle();
    EXPECT_NE(
        paiements::finaliser_vente_payee({{p, 1, 500.0}}, {{"Espèces", 500.0}}, "awa", {}, c).id,
        premiere.id);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 2);
    // The store itself refuses a second row under one key, whoever writes it.
    EXPECT_ANY_THROW(db::db_cursor([&](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO sales (date, total, mode_paiement, cle_vente) VALUES (?, 0, ?, ?)",
            std::string("2026-01-01T10:00:00"), std::string("Espèces"), *c.cle);
    }));
}

TEST_F(PlusieursCaisses, LesClesSontDesUuidAleatoires) {
    const std::regex forme("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> vues;
    for (int i = 0; i < 200; ++i) {
        const std::string cle = sales::nouvelle_cle();
        EXPECT_TRUE(std::regex_match(cle, forme)) << cle;
        vues.insert(cle);
    }
    EXPECT_EQ(vues.size(), 200u);
}

TEST_F(PlusieursCaisses, LeDernierArticleVenduAilleursEstRefuseAvecSonNom) {
    // Each till scanned the last unit (stock 1 read at scan time); the other one sold it.
    const std::int64_t p = produit("Chargeur rapide", 1);
    sales::finaliser_vente({{p, 1, 500.0}}, "Espèces", "autre");
    const auto avant = test::empreinte();
    sales::LignePanier ligne{p, 1, 500.0};
    ligne.stock_vu = 1;
    try {
        paiements::finaliser_vente_payee({ligne}, {{"Espèces", 500.0}}, "awa");
        FAIL() << "vente acceptée";
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(),
                     "Stock insuffisant pour « Chargeur rapide » : vendu sur une autre caisse.");
    }
    EXPECT_EQ(test::empreinte(), avant);
    // A cart that never saw enough keeps the message naming the quantities.
    ligne.stock_vu = 0;
    try {
        sales::finaliser_vente({ligne}, "Espèces", "awa");
        FAIL() << "vente acceptée";
    } catch (const ErreurMetier& e) {
        EXPECT_NE(std::string(e.what()).find("(disponible : 0, demandé : 1)"), std::string::npos)
            << e.what();
    }
}

TEST_F(PlusieursCaisses, LeNomDeLaCaisseSEnregistreDansPosteConf) {
    const auto conf = maison.chemin() / "poste.conf";
    std::ofstream(conf) << "# ce poste\nbase=\ncaisse=Ancienne\n";
    caisse::nommer_caisse("  Comptoir du fond ");
    EXPECT_EQ(config::CAISSE, "Comptoir du fond");
    EXPECT_EQ(test::lire_fichier(conf), "# ce poste\nbase=\ncaisse=Comptoir du fond\n");
    config::designer(maison.chemin());
    EXPECT_EQ(config::CAISSE, "Comptoir du fond");

    for (const std::string& mauvais :
         {std::string("   "), std::string("Caisse\nbase=ailleurs"), std::string(41, 'x')}) {
        EXPECT_THROW(caisse::nommer_caisse(mauvais), ErreurMetier) << mauvais;
        EXPECT_EQ(config::CAISSE, "Comptoir du fond");
    }
    EXPECT_EQ(poste::lire(conf).at("base"), "");
    // No file yet: one line is written, and a file without the key names the first till.
    std::filesystem::remove(conf);
    EXPECT_EQ(poste::caisse(conf), "Caisse 1");
    caisse::nommer_caisse("Marché");
    EXPECT_EQ(test::lire_fichier(conf), "caisse=Marché\n");
}

TEST_F(PlusieursCaisses, LeClasseurEtLesMargesDUneCaisse) {
    const std::int64_t p = produit("Câble", 10);
    sales::finaliser_vente({{p, 1, 500.0}}, "Espèces", "awa");
    config::CAISSE = "Comptoir 2";
    sales::finaliser_vente({{p, 2, 500.0}}, "Espèces", "kofi");
    auto f = test::lire_classeur(
        reports::exporter_ventes_excel(std::nullopt, std::nullopt, "c2.xlsx", {}, "Comptoir 2"));
    EXPECT_EQ(f["Ventes#lignes"], "2");  // its heading and its one sale
    EXPECT_EQ(f["Ventes!C2"], "str:kofi");
    EXPECT_EQ(f["Ventes!F2"], "str:Comptoir 2");
    EXPECT_EQ(reports::marge_periode(std::nullopt, std::nullopt, "Comptoir 2").ca, 1000);
    EXPECT_EQ(reports::marge_periode(std::nullopt, std::nullopt, "Caisse 1").ca, 500);
    EXPECT_EQ(reports::marge_periode().ca, 1500);
    EXPECT_EQ(reports::repartition_paiements(std::nullopt, std::nullopt, "Caisse 1").at(0).ca, 500);
}

TEST(Liaison, LHoteDuServeurSansUtilisateurNiMotDePasse) {
    const std::pair<const char*, const char*> cas[] = {
        {"postgresql://kim:secret@192.168.1.10:5433/boutique", "192.168.1.10"},
        {"postgresql://caisse-pc/boutique?sslmode=require", "caisse-pc"},
        {"postgresql://kim@[fe80::1]:5432/b", "fe80::1"},
        {"postgresql:///boutique?user=kim&host=%2Fvar%2Frun%2Fpostgresql", "/var/run/postgresql"},
        {"postgresql:///boutique?password=secret", "localhost"},
        {"postgresql://", "localhost"},
        {"/home/kim/stock.db", ""},
    };
    for (const auto& [adresse, hote] : cas)
        EXPECT_EQ(liaison::detail::hote_de(adresse), hote) << adresse;
}

}  // namespace
