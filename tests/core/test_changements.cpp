// What one till writes reaches another till's screens: the announcements of a store on
// the server, and the products read again after them.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <set>
#include <thread>

#include "core/changements.h"
#include "core/fenetre_produits.h"
#include "core/sales.h"
#include "core/settings.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using changements::Sujet;

namespace {

// Another till: its own thread, hence its own connection to the store.
template <class F>
void sur_une_autre_caisse(F f) {
    std::thread autre(f);
    autre.join();
}

// Everything announced until `attendu` arrives (or ten seconds pass).
std::set<Sujet> attendre(changements::Abonnement& a, Sujet attendu) {
    std::set<Sujet> recus;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!recus.count(attendu) && std::chrono::steady_clock::now() < limite) {
        pollfd p{a.descripteur(), POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            for (Sujet s : a.recevoir())
                recus.insert(s);
    }
    return recus;
}

class Changements : public test::AvecBase {
protected:
    void SetUp() override {
        if (!test::sur_serveur())
            GTEST_SKIP() << "un fichier SQLite n'annonce rien : un seul programme l'utilise";
    }
};

TEST(ChangementsFichier, UnFichierNAnnonceRien) {
    if (test::sur_serveur())
        GTEST_SKIP() << "propre au fichier SQLite";
    test::MaisonTemp maison;
    EXPECT_EQ(changements::Abonnement::ouvrir(), nullptr);
}

TEST_F(Changements, UneVenteAilleursRafraichitLesProduitsIci) {
    const auto [id, sku] = models::creer_produit("Coque A12", std::nullopt, "", "", 500, 1500, 5);
    auto abonnement = changements::Abonnement::ouvrir();
    ASSERT_NE(abonnement, nullptr);
    catalogue::FenetreProduits fenetre;
    fenetre.recharger({});
    ASSERT_EQ(fenetre.produit(0)->quantite, 5);

    sur_une_autre_caisse([&] { sales::finaliser_vente({{id, 2, 1500.0}}, "Espèces", "caisse"); });

    const std::set<Sujet> recus = attendre(*abonnement, Sujet::stock);
    EXPECT_TRUE(recus.count(Sujet::stock));
    // A sale moves stock only: the catalogue's own columns did not change.
    EXPECT_FALSE(recus.count(Sujet::catalogue));
    fenetre.recharger(fenetre.filtre());
    EXPECT_EQ(fenetre.produit(0)->quantite, 3);
}

TEST_F(Changements, UneEcritureAnnuleeNAnnonceRien) {
    const auto [id, sku] = models::creer_produit("Câble USB-C", std::nullopt, "", "", 500, 1500, 1);
    auto abonnement = changements::Abonnement::ouvrir();
    ASSERT_NE(abonnement, nullptr);

    sur_une_autre_caisse([&] {
        // A scope that wrote stock, then failed: rolled back.
        EXPECT_THROW(db::db_cursor([&](db::Curseur& cur) {
                         cur.executer("UPDATE products SET quantite = quantite - 1 WHERE id = ?",
                                      id);
                         throw std::runtime_error("panne");
                     }),
                     std::runtime_error);
        settings::set_many({{"nom_boutique", "Boutique du Port"}});
    });

    // Announcements keep their order: once the settings' arrived, the refused sale's
    // would have too.
    const std::set<Sujet> recus = attendre(*abonnement, Sujet::reglages);
    EXPECT_EQ(recus, std::set<Sujet>{Sujet::reglages});
    EXPECT_EQ(test::compter("SELECT quantite FROM products WHERE id = ?", id), 1);
}

TEST_F(Changements, ApresUneCoupureLEcouteReprend) {
    auto abonnement = changements::Abonnement::ouvrir();
    ASSERT_NE(abonnement, nullptr);
    // The server ends the listening session, as when it restarts.
    ASSERT_EQ(test::compter("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                            "WHERE datname = current_database() AND query LIKE 'LISTEN%'"),
              1);
    // The watcher hears the socket close: reading then says the link is gone.
    bool rompu = false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rompu && std::chrono::steady_clock::now() < limite) {
        pollfd p{abonnement->descripteur(), POLLIN, 0};
        ::poll(&p, 1, 100);
        try {
            abonnement->recevoir();
        } catch (const db::ErreurBase& e) {
            EXPECT_EQ(e.genre(), db::ErreurBase::Genre::connexion_perdue);
            rompu = true;
        }
    }
    ASSERT_TRUE(rompu);

    abonnement->reconnecter();
    models::creer_produit("Verre trempé", std::nullopt, "", "", 300, 1000, 4);
    EXPECT_TRUE(attendre(*abonnement, Sujet::catalogue).count(Sujet::catalogue));
}

}  // namespace
