/*
 * Checks how receipts reach the printer and a PDF viewer through external commands. The fixture
 * puts fake lp and xdg-open in its own bin folder; each records the arguments of every call and
 * exits with a chosen code, and some tests write shell scripts there directly. Failures come back
 * as values carrying a French reason rather than as exceptions. generer_et_imprimer writes the
 * receipt first and only then prints or opens it. One test lowers the queue and command delays and
 * sets them back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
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
    // Declared before m_bin, which is built from commandes.dossier(): members are initialized in
    // declaration order, so swapping the two would read an object not yet built.
    test::FaussesCommandes commandes;
    fs::path m_bin;
};

TEST_F(Impression, LeCheminArriveEnUnSeulArgumentSansShell) {
    commande("lp", 0);
    commande("xdg-open", 0);
    // Spaces, $( ), quotes and a glob reach lp and xdg-open unchanged as one argument, which a
    // shell would have split or expanded.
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
    // lancer_commande reports whether the command started, its exit code, and a sentence built
    // from them.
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

    // A missing lp, then an lp file without the execute bit: both make printing return false.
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
    // Default call: the receipt is written as ticket_<id>.pdf in TICKETS_DIR and printed, not
    // opened.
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
    // With false, no command runs, so the call counts stay at two and one.
    EXPECT_EQ(ticket::generer_et_imprimer(vente, false), chemin);  // written, nothing run
    EXPECT_TRUE(fs::exists(chemin));
    EXPECT_EQ(appels("lp").size(), 2u);
    EXPECT_EQ(appels("xdg-open").size(), 1u);

    // An unknown sale throws before lp is called.
    EXPECT_THROW(ticket::generer_et_imprimer(vente + 1), ErreurMetier);
    EXPECT_EQ(appels("lp").size(), 2u);
}

// What the screens are told when a document cannot reach the printer or a viewer: French
// sentences, never a command's exit code.
TEST_F(Impression, RaisonsEnFrancaisPourLImprimanteEtLaVisionneuse) {
    auto script = [&](const std::string& nom, const std::string& corps) {
        std::ofstream(m_bin / nom) << "#!/bin/sh\n" << corps << "\n";
        fs::permissions(m_bin / nom, fs::perms::owner_all);
    };
    // Short delays let the silent lp that sleeps 5 s and the viewer that sleeps 2 s pass them
    // quickly. The usual 8 and 20 are set back at the end.
    ticket::DELAI_FILE_S = 0.3;
    ticket::DELAI_COMMANDE_S = 0.5;
    const std::string recu = (config::TICKETS_DIR / "ticket_1.pdf").string();
    const std::string injoignable = "Imprimante injoignable : ";
    struct Cas {
        const char* quoi;
        std::string lp, lpstat;  // empty: no such command
        std::string raison;      // empty: printed
    };
    // The request id printed by lp is looked up in lpstat's output. PDF-7 still listed means the
    // document waits in the queue, while PDF-71 is another job, so the document counts as printed.
    // Empty lpstat output, or no lpstat at all, also counts as printed.
    const std::vector<Cas> cas = {
        {"pas de service", "", "", injoignable + "aucun service d'impression n'est installé."},
        {"refus", "exit 1", "",
         injoignable + "aucune imprimante par défaut n'a accepté le document."},
        {"muet", "/bin/sleep 5", "", injoignable + "le service d'impression ne répond pas."},
        {"file bloquée", "echo 'request id is PDF-7 (1 file(s))'", "echo 'PDF-7 awa 1024 mar.'",
         injoignable + "l'imprimante ne répond pas, le document attend dans la file (PDF-7)."},
        {"autre tâche en file", "echo 'request id is PDF-7 (1 file(s))'",
         "echo 'PDF-71 awa 1024 mar.'", ""},
        {"imprimé", "echo 'request id is PDF-8 (1 file(s))'", "exit 0", ""},
        {"sans lpstat", "echo 'request id is PDF-9 (1 file(s))'", "", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Both scripts are removed first so that one case's script never answers for the next.
        fs::remove(m_bin / "lp");
        fs::remove(m_bin / "lpstat");
        if (!c.lp.empty())
            script("lp", c.lp);
        if (!c.lpstat.empty())
            script("lpstat", c.lpstat);
        const ticket::Lancement l = ticket::imprimer_avec_raison(recu);
        EXPECT_EQ(l.reussi(), c.raison.empty());
        EXPECT_EQ(l.raison, c.raison);
    }

    const std::string ou = "le ticket est enregistré dans exports/tickets.";
    // Exit 3 from xdg-open gives the same sentence as having no xdg-open at all. Other failures,
    // such as exit 4, get the viewer's own sentence.
    const struct {
        const char* quoi;
        std::string ouvreur;
        std::string raison;
    } ouvertures[] = {
        {"pas de visionneuse", "", "Aucune visionneuse de PDF n'est installée : " + ou},
        {"aucune application associée", "exit 3",
         "Aucune visionneuse de PDF n'est installée : " + ou},
        {"échec de la visionneuse", "exit 4",
         "La visionneuse n'a pas pu ouvrir le fichier : " + ou},
        {"ouvert", "exit 0", ""},
        // A viewer that keeps its opener waiting is open: it is left to run.
        {"reste ouverte", "/bin/sleep 2", ""},
    };
    for (const auto& o : ouvertures) {
        SCOPED_TRACE(o.quoi);
        fs::remove(m_bin / "xdg-open");
        if (!o.ouvreur.empty())
            script("xdg-open", o.ouvreur);
        EXPECT_EQ(ticket::ouvrir_avec_raison(recu, "le ticket").raison, o.raison);
    }

    // Both fail: both sentences, the receipt still written.
    fs::remove(m_bin / "xdg-open");
    script("lp", "exit 1");
    const ticket::Sortie s = ticket::imprimer_ticket(une_vente());
    EXPECT_FALSE(s.imprime || s.ouvert);
    EXPECT_EQ(s.raison, injoignable + "aucune imprimante par défaut n'a accepté le document. " +
                            "Aucune visionneuse de PDF n'est installée : " + ou);
    EXPECT_TRUE(fs::exists(s.chemin));
    ticket::DELAI_FILE_S = 8;
    ticket::DELAI_COMMANDE_S = 20;
}

}  // namespace
