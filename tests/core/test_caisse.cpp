/*
 * Checks cash drawer sessions from opening to close. Each fixture fixes the clock with
 * horloge::fixer before every step, opens a session with a float, then records sales through
 * finaliser_vente_payee tied to that session, along with refunds and cash movements. The tests
 * read the results back through bilan_session, lister_sessions, especes_en_caisse, the day report,
 * and the generated PDF and workbook files. Refusals are compared by their exact ErreurMetier
 * message through refus. The tests also check that the expected cash is one figure across every
 * report, and that ecarts computes differences the way the close stores them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/retours.h"
#include "core/ticket.h"
#include "database/models.h"
#include "pdf/haru.h"
#include "reports_fixture.h"
#include "support/lecteurs.h"
#include "support/maison.h"

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

namespace {

// Returns the message of the ErreurMetier that f throws, or "(accepté)" when f returns, so an
// accepted call fails the comparison with its expected message; other exceptions escape.
std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "(accepté)";
}

// One string per counted mode, "mode expected / counted / difference", with "-" where there is no
// count or no difference; numbers are grouped as format_nombre prints them, e.g. 14 000.
std::vector<std::string> comptage(const caisse::BilanSession& b) {
    std::vector<std::string> t;
    for (const auto& c : b.comptage)
        t.push_back(c.mode + " " + config::format_nombre(c.attendu) + " / " +
                    (c.compte ? config::format_nombre(*c.compte) : "-") + " / " +
                    (c.ecart ? config::format_nombre(*c.ecart) : "-"));
    return t;
}

// Collects the text of each line of one page read by lire_pdf.
std::vector<std::string> textes(const test::PagePdf& p) {
    std::vector<std::string> t;
    for (const auto& l : p.lignes)
        t.push_back(l.texte);
    return t;
}

// Awa opens her drawer with a float of 10 000, sells in cash, by phone and by card, takes
// 4 000 out for bags and puts 1 000 of change in.
class Caisse : public test::AvecBase {
protected:
    // The clock is fixed before each step, so the session's opening, the sales and the movements
    // carry known times on 2026-05-10.
    Caisse() {
        horloge::fixer("2026-05-10T08:00:00");
        coque = models::creer_produit("Coque", 1, "", "", 1800, 2500, 50).first;
        session = caisse::ouvrir_session("awa", 10000);
        horloge::fixer("2026-05-10T09:00:00");
        // 5 000 paid with a 10 000 note: 5 000 stay in the drawer.
        paiements::finaliser_vente_payee({{coque, 2, 2500}}, {{"Espèces", 10000, {}}}, "awa",
                                         session);
        // Here 5 000 is due: 3 000 is paid by Mobile Money with reference OM-1 and 2 000 in cash,
        // so no change is given.
        paiements::finaliser_vente_payee({{coque, 2, 2500}},
                                         {{"Mobile Money", 3000, "OM-1"}, {"Espèces", 2000, {}}},
                                         "awa", session);
        paiements::finaliser_vente_payee({{coque, 2, 2500}}, {{"Carte", 5000, {}}}, "awa", session);
        // Another cashier's sale stays out of Awa's drawer.
        paiements::finaliser_vente_payee({{coque, 1, 2500}}, {{"Espèces", 2500, {}}}, "ibou");
        horloge::fixer("2026-05-10T12:00:00");
        caisse::mouvement_caisse(session, "sortie", 4000, "Achat de sacs", "awa");
        caisse::mouvement_caisse(session, "entree", 1000, "Appoint de monnaie", "admin");
    }
    // Set in the constructor; the tests refer to the product and the session by these ids.
    std::int64_t coque = 0, session = 0;
};

TEST_F(Caisse, AttenduPuisClotureAvecUnEcart) {
    auto ouvert = caisse::bilan_session(session);
    // Counts three sales of 5 000 each; ibou's sale, made without a session, is not counted.
    EXPECT_EQ(ouvert.nb_ventes, 3);
    EXPECT_EQ(ouvert.total_ventes, 15000);
    // Cash received is 10 000 + 2 000; the 5 000 of change comes from the first sale.
    EXPECT_EQ(ouvert.especes_recues, 12000);
    EXPECT_EQ(ouvert.monnaie_rendue, 5000);
    // Cash: 10 000 + 5 000 + 2 000 - 4 000 + 1 000.
    EXPECT_THAT(comptage(ouvert),
                ElementsAre("Espèces 14 000 / - / -", "Mobile Money 3 000 / - / -",
                            "Carte 5 000 / - / -", "Virement 0 / - / -", "Autre 0 / - / -"));
    // Virement and Autre appear at 0 although unused, and with nothing counted there is no
    // difference yet.
    EXPECT_FALSE(ouvert.ecart_total);

    horloge::fixer("2026-05-10T19:30:00");
    // Cash counted at 13 500 against 14 000 gives -500, and Mobile Money matches at 0; Carte is
    // not counted and stays out of the total, so ecart_total is -500.
    auto ferme = caisse::cloturer_session(session, 13500, {{"Mobile Money", 3000}}, "awa");
    EXPECT_THAT(comptage(ferme),
                ElementsAre("Espèces 14 000 / 13 500 / -500", "Mobile Money 3 000 / 3 000 / 0",
                            "Carte 5 000 / - / -", "Virement 0 / - / -", "Autre 0 / - / -"));
    EXPECT_EQ(ferme.ecart_total, -500);
    EXPECT_EQ(ferme.session.cloture, "2026-05-10T19:30:00");

    // The count is frozen: a mode switched off afterwards changes nothing.
    paiements::activer_mode(paiements::lister_modes()[3].id, false);
    EXPECT_EQ(comptage(caisse::bilan_session(session)), comptage(ferme));

    // The day filter finds this session; compte adds the counted amounts, 13 500 + 3 000 = 16 500.
    auto liste = caisse::lister_sessions("2026-05-10", "2026-05-10");
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_FALSE(liste[0].session.ouverte());
    EXPECT_EQ(liste[0].ecart_especes, -500);
    EXPECT_EQ(liste[0].ecart_total, -500);
    EXPECT_EQ(liste[0].attendu, 17000);  // cash and mobile money, both counted
    EXPECT_EQ(liste[0].compte, 16500);

    // A closed drawer takes nothing more.
    const std::string close = "Cette caisse est déjà clôturée.";
    // A close and a movement share one refusal; a sale into the closed session gets its own
    // message.
    EXPECT_EQ(refus([&] { caisse::cloturer_session(session, 0); }), close);
    EXPECT_EQ(refus([&] { caisse::mouvement_caisse(session, "entree", 100, "x"); }), close);
    EXPECT_EQ(refus([&] {
                  paiements::finaliser_vente_payee({{coque, 1, 2500}}, {{"Espèces", 2500, {}}},
                                                   "awa", session);
              }),
              "Cette caisse est clôturée : ouvrez-en une nouvelle.");
    // The next day opens a new drawer.
    horloge::fixer("2026-05-11T08:00:00");
    EXPECT_GT(caisse::ouvrir_session("awa", 0), session);
}

// Refunds come out of the drawer of the cashier who paid them while it was open; another
// cashier's, or one paid after the close, stay out.
TEST_F(Caisse, UnRetourSortDuTiroirDeLaCaissiere) {
    // Gets the id of the first line of a sale; ids 1, 3 and 4 are the fixture's cash sale, card
    // sale and ibou's sale, in the order they were made.
    auto ligne = [](std::int64_t vente) {
        return retours::etat_retours(vente).lignes.at(0).sale_item_id;
    };
    horloge::fixer("2026-05-10T13:00:00");
    // Each refund returns one Coque at 2 500; awa's cash and card refunds fall in her open
    // session, ibou's does not.
    retours::enregistrer_retour(1, {{ligne(1), 1, true}}, "Espèces", std::string("awa"));
    retours::enregistrer_retour(3, {{ligne(3), 1, true}}, "Carte", std::string("awa"));
    retours::enregistrer_retour(4, {{ligne(4), 1, true}}, "Espèces", std::string("ibou"));

    auto b = caisse::bilan_session(session);
    EXPECT_EQ(b.retours.nb, 2);
    EXPECT_EQ(b.retours.montant, 5000);
    // Cash is 14 000 - 2 500 = 11 500 and card is 5 000 - 2 500 = 2 500: each refund leaves the
    // mode it was paid in.
    EXPECT_THAT(comptage(b), IsSupersetOf({"Espèces 11 500 / - / -", "Carte 2 500 / - / -"}));

    horloge::fixer("2026-05-10T19:30:00");
    // Counting 11 500 matches the expected cash, so the close shows no difference.
    caisse::cloturer_session(session, 11500);
    horloge::fixer("2026-05-10T19:45:00");
    // A refund made after the close, even by the same cashier, stays out: the refund count and the
    // difference are unchanged.
    retours::enregistrer_retour(1, {{ligne(1), 1, true}}, "Espèces", std::string("awa"));
    auto ferme = caisse::bilan_session(session);
    EXPECT_EQ(ferme.retours.nb, 2);
    EXPECT_EQ(ferme.ecart_total, 0);
}

// Every refused call is checked against its exact message, and none may change the session.
TEST_F(Caisse, LesReglesDeLaCaisse) {
    struct Cas {
        const char* quoi;
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Cas> cas = {
        {"deuxième ouverture", [] { caisse::ouvrir_session("awa", 0); },
         "La caisse est déjà ouverte."},
        {"fond négatif", [] { caisse::ouvrir_session("ibou", -1); },
         "Le fond de caisse ne peut pas être négatif."},
        {"mouvement nul", [&] { caisse::mouvement_caisse(session, "sortie", 0, "x"); },
         "Le montant doit être supérieur à zéro."},
        {"sans motif", [&] { caisse::mouvement_caisse(session, "sortie", 500, "  "); },
         "Indiquez le motif de l'entrée ou de la sortie de caisse."},
        {"type inconnu", [&] { caisse::mouvement_caisse(session, "vol", 500, "x"); },
         "Un mouvement de caisse est une entrée ou une sortie."},
        {"comptage négatif", [&] { caisse::cloturer_session(session, -5); },
         "Un montant compté ne peut pas être négatif."},
        {"mode compté inconnu",
         [&] {
             // A counted mode must be one of the known payment modes.
             caisse::cloturer_session(session, 0, {{"Chèque", 10}});
         },
         "Mode de paiement inconnu : « Chèque »."},
        {"session inconnue", [] { caisse::bilan_session(999); }, "Session de caisse introuvable."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(refus(c.action), c.message);
    }
    // After all the refusals, the session is still open and holds only the fixture's two
    // movements.
    EXPECT_TRUE(caisse::session_ouverte("awa")->ouverte());
    EXPECT_EQ(caisse::bilan_session(session).mouvements.size(), 2u);
}

TEST_F(Caisse, UneCaisseOublieeResteOuverteLeLendemain) {
    // awa has an open session; ibou has none yet.
    EXPECT_EQ(caisse::avant_vente("awa").etat, caisse::EtatCaisse::ouverte);
    EXPECT_EQ(caisse::avant_vente("ibou").etat, caisse::EtatCaisse::a_ouvrir);
    horloge::fixer("2026-05-11T08:00:00");
    // The next morning, the session opened the day before and never closed is reported as oubliee,
    // yet it stays awa's open session.
    EXPECT_EQ(caisse::avant_vente("awa").etat, caisse::EtatCaisse::oubliee);
    auto encore = caisse::session_ouverte("awa");
    ASSERT_TRUE(encore);
    EXPECT_EQ(encore->id, session);
    // A new opening is refused, naming the date and time at which the unclosed session was opened.
    EXPECT_EQ(refus([] { caisse::ouvrir_session("awa", 5000); }),
              "La caisse ouverte le 10/05/2026 08:00 n'est pas clôturée : clôturez-la avant "
              "d'en ouvrir une autre.");
    // Without dates every session is listed; the open one has no count or cash difference yet, and
    // its expected amount equals the first counted line of its summary.
    auto liste = caisse::lister_sessions();
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_TRUE(liste[0].session.ouverte());
    EXPECT_FALSE(liste[0].ecart_especes);
    EXPECT_FALSE(liste[0].compte);
    EXPECT_EQ(liste[0].attendu, caisse::bilan_session(liste[0].session.id).comptage[0].attendu);
    // Another cashier opens a drawer of her own.
    caisse::ouvrir_session("ibou", 0);
    // A filter on 2026-05-11 keeps only ibou's session opened that day, not awa's from the 10th.
    EXPECT_EQ(caisse::lister_sessions("2026-05-11").size(), 1u);
}

TEST_F(Caisse, RapportsDeClotureA4EtRouleau) {
    horloge::fixer("2026-05-10T19:30:00");
    // Only cash is counted, at 13 500, so the reports below show Carte as not counted.
    caisse::cloturer_session(session, 13500, {}, "awa");

    auto a4 = test::lire_pdf(caisse::generer_rapport_cloture_pdf(session));
    ASSERT_FALSE(a4.empty());
    // The A4 page size in points is 595.28 × 841.89.
    EXPECT_NEAR(a4[0].largeur, 595.28, 0.01);
    EXPECT_NEAR(a4[0].hauteur, 841.89, 0.01);
    std::vector<std::string> toutes;
    for (const auto& page : a4)
        for (const auto& t : textes(page))
            toutes.push_back(t);
    EXPECT_THAT(
        toutes,
        IsSupersetOf(
            {"Clôture de caisse — 10/05/2026", "Caissier awa", "Fond de caisse 10 000 FCFA",
             "Écart total -500 FCFA", "Ventes par mode de paiement", "Espèces 2 7 000 FCFA",
             "Mobile Money 1 3 000 FCFA", "10/05/2026 12:00 Sortie Achat de sacs -4 000 FCFA",
             "Espèces 14 000 FCFA 13 500 FCFA -500 FCFA", "Carte 5 000 FCFA non compté —"}));

    auto rouleau = test::lire_pdf(caisse::generer_rapport_cloture_ticket(session));
    ASSERT_EQ(rouleau.size(), 1u);
    // The roll is 58 mm wide: 58 × 72 / 25.4 ≈ 164.41 points.
    EXPECT_NEAR(rouleau[0].largeur, 164.41, 0.01);
    // The page height is checked below against the number of lines: 6 × pdf::MM plus 10 points for
    // each line and one more.
    const auto lignes = textes(rouleau[0]);
    EXPECT_THAT(lignes,
                IsSupersetOf({"CLÔTURE DE CAISSE", "Caissier: awa", "Clôture: 10/05/2026 19:30",
                              "Fond de caisse 10 000", "Ventes (3) 15 000", "Achat de sacs -4 000",
                              "Appoint de monnaie 1 000", "Écart -500", "ÉCART TOTAL -500"}));
    // Exactly as tall as its lines.
    EXPECT_NEAR(rouleau[0].hauteur, 6 * pdf::MM + 10.0 * static_cast<double>(lignes.size() + 1),
                0.01);
}

// One day of one drawer: a float, cash and card sales with change, a cash refund, cash put
// in and taken out. Every report names the same cash figure for it.
class UnJourDeCaisse : public test::AvecBase {
protected:
    // Times are fixed on 2026-06-02: the opening is at 08:00 with a float of 20 000, the sales at
    // 09:00, and the refund and movements at 11:00.
    UnJourDeCaisse() {
        horloge::fixer("2026-06-02T08:00:00");
        coque = models::creer_produit("Coque", 1, "", "", 1800, 2500, 50).first;
        session = caisse::ouvrir_session("awa", 20000);
        horloge::fixer("2026-06-02T09:00:00");
        // 7 500 paid with a 10 000 note: 2 500 of change.
        vente = paiements::finaliser_vente_payee({{coque, 3, 2500}}, {{"Espèces", 10000, {}}},
                                                 "awa", session)
                    .id;
        // This sale is paid by card only, so no cash enters the drawer.
        paiements::finaliser_vente_payee({{coque, 2, 2500}}, {{"Carte", 5000, {}}}, "awa", session);
        // 5 000 due: 3 000 by card, 4 000 in cash for the rest, 2 000 of change.
        paiements::finaliser_vente_payee(
            {{coque, 2, 2500}}, {{"Carte", 3000, {}}, {"Espèces", 4000, {}}}, "awa", session);
        horloge::fixer("2026-06-02T11:00:00");
        // Refunds in cash one Coque of the first sale, worth 2 500.
        retours::enregistrer_retour(
            vente, {{retours::etat_retours(vente).lignes.at(0).sale_item_id, 1, true}}, "Espèces",
            std::string("awa"));
        caisse::mouvement_caisse(session, "entree", 1000, "Appoint de monnaie", "awa");
        caisse::mouvement_caisse(session, "sortie", 3000, "Achat de sacs", "awa");
    }
    // vente keeps the id of the first sale, the one refunded.
    std::int64_t coque = 0, session = 0, vente = 0;
};

TEST_F(UnJourDeCaisse, TousLesRapportsDonnentLesMemesEspecesAttendues) {
    // 20 000 + 14 000 received - 4 500 change + 1 000 in - 3 000 out - 2 500 refunded.
    const caisse::EspecesEnCaisse jour = caisse::especes_en_caisse("2026-06-02", "2026-06-02");
    EXPECT_EQ(jour.fond, 20000);
    // Cash received is 10 000 + 4 000; change given is 2 500 + 2 000.
    EXPECT_EQ(jour.recues, 14000);
    EXPECT_EQ(jour.monnaie, 4500);
    EXPECT_EQ(jour.entrees, 1000);
    EXPECT_EQ(jour.sorties, 3000);
    EXPECT_EQ(jour.remboursements, 2500);
    EXPECT_EQ(jour.attendues(), 25000);
    EXPECT_EQ(jour.lignes().back(),
              (std::pair<std::string, double>{"Espèces attendues en caisse", 25000}));
    // Other days hold nothing of it.
    EXPECT_EQ(caisse::especes_en_caisse("2026-06-03").attendues(), 0);
    // A range starting after the day, or ending before it, holds nothing; no range at all holds
    // the whole 25 000.
    EXPECT_EQ(caisse::especes_en_caisse(std::nullopt, "2026-06-01").attendues(), 0);
    EXPECT_EQ(caisse::especes_en_caisse().attendues(), 25000);

    // The day report, the open session's summary and its first counted line, cash, all carry the
    // same figure.
    EXPECT_EQ(reports::rapport_journee("2026-06-02").especes.attendues(), 25000);
    const caisse::BilanSession ouvert = caisse::bilan_session(session);
    EXPECT_EQ(ouvert.especes.attendues(), 25000);
    EXPECT_EQ(ouvert.comptage.front().attendu, 25000);

    horloge::fixer("2026-06-02T19:00:00");
    // The reports below show awa as the one who counted and patron as the one who closed.
    caisse::cloturer_session(session, 25000, {}, "patron", "awa");
    const std::string figure = "Espèces attendues en caisse 25 000 FCFA";
    // Gathers every line of every page of a generated PDF, in order.
    auto tout = [](const std::string& chemin) {
        std::vector<std::string> t;
        for (const auto& page : test::lire_pdf(chemin))
            for (const auto& l : textes(page))
                t.push_back(l);
        return t;
    };
    // The day report takes its date as dd/mm/yyyy.
    EXPECT_THAT(tout(reports::generer_rapport_journee_pdf("02/06/2026")),
                ::testing::Contains(figure));
    EXPECT_THAT(tout(caisse::generer_rapport_cloture_pdf(session)),
                IsSupersetOf(std::vector<std::string>{
                    figure, "Compté par awa", "Clôturé par patron", "Monnaie rendue -4 500 FCFA",
                    "Espèces 25 000 FCFA 25 000 FCFA 0 FCFA"}));
    EXPECT_THAT(tout(caisse::generer_rapport_cloture_ticket(session)),
                IsSupersetOf({"Espèces attendues en caisse 25 000", "Compté par: awa",
                              "Clôturé par: patron"}));

    // The keys name a sheet and a cell, each value carries a type prefix, and "#lignes" gives a
    // sheet's row count.
    auto f = test::lire_classeur(
        reports::exporter_ventes_excel("2026-06-01", "2026-06-30", std::string("juin.xlsx")));
    // The sheet holds a header row and one row for the single day; change is written negative, as
    // -4 500, next to the expected 25 000.
    EXPECT_EQ(f["Espèces en caisse#lignes"], "2");
    EXPECT_EQ(f["Espèces en caisse!A1"], "str:Date");
    EXPECT_EQ(f["Espèces en caisse!H1"], "str:Espèces attendues en caisse (FCFA)");
    EXPECT_EQ(f["Espèces en caisse!A2"], "datetime:2026-06-02 00:00:00");
    EXPECT_EQ(f["Espèces en caisse!D2"], "int:-4500");
    EXPECT_EQ(f["Espèces en caisse!H2"], "int:25000");
    // The payments sheet's cash is the sales' cash net of change, and says so.
    EXPECT_EQ(f["Paiements par mode!C1"], "str:Encaissé, monnaie déduite (FCFA)");
}

// A shop name longer than the roll wraps on the closing slip: every word between the margins.
TEST_F(UnJourDeCaisse, LeNomDeLaBoutiquePasseALaLigneSurLeTicketDeCloture) {
    // The name is longer than one line of the 58 mm roll, so it has to wrap.
    config::NOM_BOUTIQUE = "Boutique des accessoires téléphoniques de la gare routière";
    // These are the margins and width of the 58 mm roll; every word must fall between them, within
    // 0.01 of tolerance.
    const auto g = ticket::detail::geometrie(58);
    auto pages = test::lire_pdf(caisse::generer_rapport_cloture_ticket(session));
    ASSERT_EQ(pages.size(), 1u);
    std::string lu;
    for (const auto& m : pages[0].mots) {
        EXPECT_GE(m.gauche, g.marge - 0.01) << m.texte;
        EXPECT_LE(m.droite, g.largeur - g.marge + 0.01) << m.texte;
        lu += m.texte + " ";
    }
    // The words, read in order, start with the whole name in capitals.
    EXPECT_EQ(lu.find("BOUTIQUE DES ACCESSOIRES TÉLÉPHONIQUES DE LA GARE ROUTIÈRE"), 0u) << lu;
}

TEST_F(UnJourDeCaisse, UneSortieAuDelaDesEspecesEstRefusee) {
    // 25 000 is all the cash expected in the drawer, so even one unit more is refused, with the
    // amount held named in the message.
    EXPECT_EQ(refus([&] { caisse::mouvement_caisse(session, "sortie", 25001, "Banque"); }),
              "La caisse ne contient que 25 000 FCFA en espèces.");
    EXPECT_EQ(refus([&] { caisse::mouvement_caisse(session, "sortie", 500000, "Banque"); }),
              "La caisse ne contient que 25 000 FCFA en espèces.");
    // Refused withdrawals add no movement beyond the fixture's two.
    EXPECT_EQ(caisse::bilan_session(session).mouvements.size(), 2u);
    // All of it may go; then nothing more.
    caisse::mouvement_caisse(session, "sortie", 25000, "Banque");
    // After all 25 000 is taken, the drawer holds 0 and even the smallest withdrawal is refused; a
    // cash entry then brings the expected amount back to 1 000.
    EXPECT_EQ(refus([&] { caisse::mouvement_caisse(session, "sortie", 1, "Banque"); }),
              "La caisse ne contient que 0 FCFA en espèces.");
    caisse::mouvement_caisse(session, "entree", 1000, "Appoint");
    EXPECT_EQ(caisse::especes_en_caisse("2026-06-02", "2026-06-02").attendues(), 1000);
}

}  // namespace

namespace {

// The differences the close screen shows as the count is typed: the ones the close stores.
class Ecarts : public test::AvecBase {};

// ecarts gives counted minus expected for each line, or none where nothing was counted, and totals
// only the counted lines; with no count at all the total is empty too.
TEST_F(Ecarts, ParLigneEtAuTotalSurLesModesComptes) {
    using L = caisse::LigneComptage;
    struct Cas {
        std::vector<L> lignes;
        std::vector<std::optional<double>> attendus;
        std::optional<double> total;
    };
    for (const Cas& c : {
             // In the first case -500 + 500 = 0; the second case totals 200 because Carte is not
             // counted.
             Cas{{L{"Espèces", 10000, 9500, {}}, L{"Mobile Money", 3000, 3500, {}}},
                 {-500, 500},
                 0},
             Cas{{L{"Espèces", 10000, 10200, {}}, L{"Carte", 2000, std::nullopt, {}}},
                 {200, std::nullopt},
                 200},
             Cas{{L{"Espèces", 10000, std::nullopt, {}}}, {std::nullopt}, std::nullopt},
             // A typed count is rounded to the shop's decimals first, as the close stores it.
             Cas{{L{"Espèces", 1000, 999.6, {}}}, {0}, 0},
         }) {
        // In the last case, 999.6 rounds to 1 000 against 1 000 expected, so both the line and the
        // total are 0.
        const caisse::Ecarts e = caisse::ecarts(c.lignes);
        EXPECT_EQ(e.lignes, c.attendus);
        EXPECT_EQ(e.total, c.total);
    }
}

}  // namespace
