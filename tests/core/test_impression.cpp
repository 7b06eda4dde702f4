#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/config.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
#include "base/erreurs.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;

// Fake `lp` and `xdg-open` alone on PATH, recording their calls.
class Impression : public test::AvecBase {
protected:
    Impression() : commandes(maison.chemin() / "bin"), m_bin(commandes.dossier()) {}

    void commande(const std::string& nom, int code) { commandes.commande(nom, code); }
    // The arguments of each call of the command, in order.
    test::FaussesCommandes::Appels appels(const std::string& nom) const {
        return commandes.appels(nom);
    }

    std::int64_t une_vente() {
        auto id = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2500, 5).first;
        return sales::finaliser_vente({{id, 1, 2500}}).first;
    }

    using Appels = test::FaussesCommandes::Appels;
    test::FaussesCommandes commandes;
    fs::path m_bin;
};

TEST_F(Impression, LeCheminArriveEnUnSeulArgumentSansShell) {
    commande("lp", 0);
    commande("xdg-open", 0);
    const std::string chemin =
        (maison.chemin() / "mon dossier/reçu $(rm -rf x); 'a' \"b\" *.pdf").string();
    EXPECT_TRUE(ticket::imprimer_fichier(chemin));
    ticket::ouvrir_fichier(chemin);
    EXPECT_EQ(appels("lp"), (Appels{{chemin}}));
    EXPECT_EQ(appels("xdg-open"), (Appels{{chemin}}));

    // A relative path that looks like an option is not taken for one.
    EXPECT_TRUE(ticket::imprimer_fichier("-d autre.pdf"));
    EXPECT_EQ(appels("lp").back(), (std::vector<std::string>{"./-d autre.pdf"}));
}

TEST_F(Impression, EchecsDImpressionEtDOuvertureSansException) {
    commande("lp", 1);
    EXPECT_FALSE(ticket::imprimer_fichier("/tmp/x.pdf"));
    auto l = ticket::lancer_commande("lp", {"/tmp/x.pdf"});
    EXPECT_TRUE(l.demarre);
    EXPECT_EQ(l.code_sortie, 1);
    EXPECT_EQ(l.raison, "La commande « lp » a échoué (code 1).");

    // No xdg-open anywhere on PATH: nothing raised, the reason is there for who wants it.
    EXPECT_NO_THROW(ticket::ouvrir_fichier("/tmp/x.pdf"));
    auto o = ticket::ouvrir_fichier_avec_raison("/tmp/x.pdf");
    EXPECT_FALSE(o.demarre);
    EXPECT_FALSE(o.reussi());
    EXPECT_EQ(o.raison, "La commande « xdg-open » est introuvable.");

    fs::remove(m_bin / "lp");
    EXPECT_FALSE(ticket::imprimer_fichier("/tmp/x.pdf"));

    std::ofstream(m_bin / "lp") << "#!/bin/sh\nexit 0\n";  // not executable
    fs::permissions(m_bin / "lp", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(ticket::imprimer_fichier("/tmp/x.pdf"));
    EXPECT_TRUE(ticket::lancer_commande("true-absent", {}).raison.find("introuvable") !=
                std::string::npos);
}

TEST_F(Impression, GenererEtImprimer) {
    commande("lp", 0);
    commande("xdg-open", 0);
    auto vente = une_vente();
    auto chemin = ticket::generer_et_imprimer(vente);
    EXPECT_EQ(chemin,
              (config::TICKETS_DIR / ("ticket_" + std::to_string(vente) + ".pdf")).string());
    EXPECT_TRUE(fs::exists(chemin));
    EXPECT_EQ(appels("lp"), (Appels{{chemin}}));
    EXPECT_TRUE(appels("xdg-open").empty());

    commande("lp", 3);  // printing fails: the receipt is opened instead
    EXPECT_EQ(ticket::generer_et_imprimer(vente, true), chemin);
    EXPECT_EQ(appels("lp"), (Appels{{chemin}, {chemin}}));
    EXPECT_EQ(appels("xdg-open"), (Appels{{chemin}}));

    fs::remove(chemin);
    EXPECT_EQ(ticket::generer_et_imprimer(vente, false), chemin);  // written, nothing run
    EXPECT_TRUE(fs::exists(chemin));
    EXPECT_EQ(appels("lp").size(), 2u);
    EXPECT_EQ(appels("xdg-open").size(), 1u);

    EXPECT_THROW(ticket::generer_et_imprimer(vente + 1), ErreurMetier);
    EXPECT_EQ(appels("lp").size(), 2u);
}

}  // namespace
