#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/poste.h"
#include "core/auth.h"
#include "core/caisse.h"
#include "core/escpos.h"
#include "support/comptage.h"
#include "support/lecteurs.h"
#include "support/maison.h"

using ::testing::IsSupersetOf;

namespace {

namespace fs = std::filesystem;

const auth::Utilisateur PATRON{1, "patron", "admin", false};
const auth::Utilisateur AWA{2, "awa", "vendeur", false};
const auth::Utilisateur LEA{3, "lea", "vendeur", false};

// This PC prints to a USB printer, stood in for by a plain file that keeps what it gets.
class Tiroir : public test::AvecBase {
protected:
    Tiroir() {
        imprimante.destination = {escpos::Connexion::fichier, lp0.string(), 9600};
        regler(false);
        std::ofstream(lp0).close();
        horloge::fixer("2026-05-10T08:00:00");
    }
    void regler(bool caissiers) {
        imprimante.tiroir.caissiers = caissiers;
        escpos::enregistrer_imprimante(conf, imprimante);
    }
    // What the printer got since the last call, then emptied.
    std::string recu() {
        const std::string octets = test::lire_fichier(lp0);
        std::ofstream(lp0).close();
        return octets;
    }
    static std::int64_t ouvertures() {
        return test::compter("SELECT COUNT(*) FROM cash_drawer_openings");
    }
    std::string impulsion() const { return escpos::impulsion_tiroir(imprimante.tiroir); }

    const fs::path conf = config::APP_HOME / "poste.conf";
    const fs::path lp0 = config::APP_HOME / "lp0";
    escpos::Imprimante imprimante;
};

std::string refus(const auth::Utilisateur& par) {
    try {
        const escpos::Envoi e = caisse::ouvrir_tiroir(par);
        return e.reussi ? "" : "échec : " + e.raison;
    } catch (const ErreurMetier& e) {
        return e.what();
    }
}

const std::string PAS_ADMIN = "Seul un administrateur peut ouvrir le tiroir-caisse sans vente.";
const std::string PAS_ESCPOS =
    "Le tiroir-caisse ne s'ouvre que par une imprimante de tickets ESC/POS : choisissez-la dans "
    "Réglages › Poste.";

// Administrators always, cashiers when this PC allows it, nobody through the PDF printer;
// a refusal sends nothing and records nothing.
TEST_F(Tiroir, QuiPeutLOuvrir) {
    struct Cas {
        auth::Utilisateur par;
        bool caissiers, escpos;
        std::string refus;  // empty: opened
    } cas[] = {
        {PATRON, false, true, ""},
        {AWA, false, true, PAS_ADMIN},
        {AWA, true, true, ""},
        {auth::Utilisateur{}, true, true, PAS_ADMIN},  // nobody logged in
        {PATRON, false, false, PAS_ESCPOS},
        {AWA, true, false, PAS_ESCPOS},
    };
    std::int64_t faites = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.par.nom_utilisateur + (c.caissiers ? " caissiers" : "") +
                     (c.escpos ? " escpos" : " pdf"));
        regler(c.caissiers);
        if (!c.escpos)
            escpos::enregistrer_imprimante(conf, std::nullopt);
        EXPECT_EQ(refus(c.par), c.refus);
        EXPECT_EQ(recu(), c.refus.empty() ? impulsion() : "");
        faites += c.refus.empty();
        EXPECT_EQ(ouvertures(), faites);
    }
}

// Each opening goes to the drawer session open on this till: the user's own, else the
// latest opened there; with none open it is kept without one. The closing reports list
// those of their session.
TEST_F(Tiroir, EnregistreeDansLaSessionDuTiroir) {
    regler(true);
    const auto session_awa = caisse::ouvrir_session("awa", 5000);
    horloge::fixer("2026-05-10T08:30:00");
    const auto session_lea = caisse::ouvrir_session("lea", 0);
    const auto ailleurs = caisse::ouvrir_session("patron", 0, "Comptoir 2");
    horloge::fixer("2026-05-10T09:15:00");
    ASSERT_EQ(refus(AWA), "");
    horloge::fixer("2026-05-10T10:40:00");
    ASSERT_EQ(refus(PATRON), "");  // his own drawer is on another till
    horloge::fixer("2026-05-10T11:00:00");
    ASSERT_EQ(refus(LEA), "");

    auto resume = [](const std::vector<caisse::OuvertureTiroir>& v) {
        std::vector<std::string> t;
        for (const auto& o : v)
            t.push_back(o.vendeur + " " + o.date + " " + o.caisse);
        return t;
    };
    EXPECT_EQ(resume(caisse::ouvertures_tiroir(session_awa)),
              std::vector<std::string>{"awa 2026-05-10T09:15:00 Caisse 1"});
    EXPECT_EQ(resume(caisse::ouvertures_tiroir(session_lea)),
              (std::vector<std::string>{"patron 2026-05-10T10:40:00 Caisse 1",
                                        "lea 2026-05-10T11:00:00 Caisse 1"}));
    EXPECT_TRUE(caisse::ouvertures_tiroir(ailleurs).empty());

    horloge::fixer("2026-05-10T19:00:00");
    caisse::cloturer_session(session_lea, 0, {}, "lea");
    caisse::cloturer_session(session_awa, 5000, {}, "awa");
    horloge::fixer("2026-05-10T19:05:00");
    ASSERT_EQ(refus(PATRON), "");
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM cash_drawer_openings WHERE session_id IS NULL"
                            " AND vendeur = 'patron' AND date = '2026-05-10T19:05:00'"),
              1);
    EXPECT_EQ(caisse::bilan_session(session_lea).ouvertures_tiroir.size(), 2u);

    auto lignes = [](const std::string& chemin) {
        std::vector<std::string> t;
        for (const auto& page : test::lire_pdf(chemin))
            for (const auto& l : page.lignes)
                t.push_back(l.texte);
        return t;
    };
    EXPECT_THAT(lignes(caisse::generer_rapport_cloture_pdf(session_lea)),
                IsSupersetOf({"Ouvertures du tiroir : 2", "Par Date", "patron 10/05/2026 10:40",
                              "lea 10/05/2026 11:00"}));
    config::LARGEUR_TICKET_MM = 58;
    EXPECT_THAT(lignes(caisse::generer_rapport_cloture_ticket(session_lea)),
                IsSupersetOf({"Ouvertures du tiroir : 2", "patron 10/05/2026 10:40",
                              "lea 10/05/2026 11:00"}));
    // A drawer never opened alone keeps its reports as they were.
    for (const auto& chemin : {caisse::generer_rapport_cloture_pdf(ailleurs),
                               caisse::generer_rapport_cloture_ticket(ailleurs)})
        for (const std::string& l : lignes(chemin))
            EXPECT_EQ(l.find("Ouvertures"), std::string::npos) << l;
}

// A printer that cannot be reached leaves the drawer shut and no opening recorded.
TEST_F(Tiroir, UnTiroirResteFermeNEstPasEnregistre) {
    caisse::ouvrir_session("awa", 0);
    fs::remove(lp0);
    EXPECT_EQ(refus(PATRON), "échec : Imprimante introuvable : " + lp0.string() +
                                 " n'existe pas. Vérifiez qu'elle est allumée et que son câble "
                                 "est branché.");
    EXPECT_EQ(ouvertures(), 0);
    std::ofstream(lp0).close();
    EXPECT_EQ(refus(PATRON), "");
    EXPECT_EQ(ouvertures(), 1);
}

}  // namespace
