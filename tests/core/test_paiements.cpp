/*
 * Tests payment handling: the editable list of payment modes, the default sale mode, and the split
 * of a sale total into payments by repartir. It also covers paid sales with their stock and
 * payment rows, the receipt's payment lines, per-mode reports, stores migrated from older
 * versions, and the Reglement accumulator. Two helpers keep the assertions short. noms renders
 * modes as comparable strings, and refus turns an ErreurMetier into its message. Tests built on
 * test::AvecBase work in the database. The repartir and Reglement tests pass their own list of
 * modes and reset config first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/paiements.h"
#include "core/reglement.h"
#include "core/reports.h"
#include "core/ticket.h"
#include "database/db.h"
#include "database/models.h"
#include "pdf/haru.h"
#include "support/base_ancienne.h"
#include "support/comptage.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using paiements::Paiement;
using test::compter;
using ::testing::ElementsAre;

namespace {

// Renders each mode as its name, plus " (inactif)" when inactive and " [réf]" when a reference is
// required. This lets name, order and both flags be checked with one ElementsAre.
std::vector<std::string> noms(const std::vector<paiements::ModePaiement>& modes) {
    std::vector<std::string> n;
    for (const auto& m : modes)
        n.push_back(m.nom + (m.actif ? "" : " (inactif)") + (m.reference_requise ? " [réf]" : ""));
    return n;
}

// Returns the ErreurMetier message, or "(accepté)" when f returns normally. Any other exception
// type propagates and fails the test.
template <class F>
std::string refus(F&& f) {
    try {
        f();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "(accepté)";
}

using ModesDePaiement = test::AvecBase;

// Ids are taken by position in the default list, so the starting order must be the one checked
// just above.
TEST_F(ModesDePaiement, ListeParDefautPuisModifications) {
    EXPECT_THAT(noms(paiements::lister_modes()),
                ElementsAre("Espèces", "Mobile Money [réf]", "Carte", "Virement [réf]", "Autre",
                            "Crédit client"));

    const auto modes = paiements::lister_modes();
    const std::int64_t mobile = modes[1].id, carte = modes[2].id, autre = modes[4].id,
                       credit = modes[5].id;
    // The second argument makes a reference required. The surrounding spaces are expected to be
    // trimmed, as the later listing shows "Wave".
    const std::int64_t wave = paiements::ajouter_mode("  Wave ", true);
    paiements::renommer_mode(mobile, "Orange Money");
    // Wave is added seventh. Four steps up bring it to third place, just after the renamed mobile
    // mode.
    for (int i = 0; i < 4; ++i)
        paiements::deplacer_mode(wave, -1);
    paiements::deplacer_mode(credit, +1);  // already last: stays
    paiements::activer_mode(carte, false);
    paiements::exiger_reference(autre, true);
    EXPECT_THAT(noms(paiements::lister_modes()),
                ElementsAre("Espèces", "Orange Money [réf]", "Wave [réf]", "Carte (inactif)",
                            "Virement [réf]", "Autre [réf]", "Crédit client"));
    // Passing true leaves out the inactive Carte but keeps the order of the others.
    EXPECT_THAT(noms(paiements::lister_modes(true)),
                ElementsAre("Espèces", "Orange Money [réf]", "Wave [réf]", "Virement [réf]",
                            "Autre [réf]", "Crédit client"));

    // Two names swapped in one save.
    auto liste = paiements::lister_modes();
    // Before the save, each new name belongs to the other mode. The test expects the save to
    // accept the final list as a whole.
    std::swap(liste[1].nom, liste[2].nom);
    paiements::enregistrer_modes(liste);
    EXPECT_EQ(paiements::lister_modes()[1].nom, "Wave");
}

// After every refusal the rendered list must equal the starting one. Duplicates are matched
// ignoring case and accents ("carte", "ESPECES"). "Mixte" is reserved even as "mixté". A blank
// name is refused. The cash mode cannot be renamed. A mode cannot be dropped from a save. A save
// may not leave every mode inactive.
TEST_F(ModesDePaiement, ChaqueRegleRefuseSansRienChanger) {
    const auto avant = paiements::lister_modes();
    const std::int64_t especes = avant[0].id, carte = avant[2].id;
    // Copies the starting list without the entry at index i. sans(2) drops Carte, which
    // enregistrer_modes must treat as a deletion.
    auto sans = [&](std::size_t i) {
        auto l = avant;
        l.erase(l.begin() + static_cast<long>(i));
        return l;
    };
    auto tous_inactifs = [&] {
        auto l = avant;
        for (auto& m : l)
            m.actif = false;
        return l;
    };
    struct Cas {
        const char* quoi;
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Cas> cas = {
        {"renommer les espèces", [&] { paiements::renommer_mode(especes, "Cash"); },
         "Le mode « Espèces » ne peut pas être renommé."},
        {"doublon à la casse près", [&] { paiements::ajouter_mode("carte"); },
         "Le mode de paiement « carte » existe déjà."},
        {"doublon aux accents près", [&] { paiements::ajouter_mode("ESPECES"); },
         "Le mode de paiement « ESPECES » existe déjà."},
        {"nom réservé aux accents près", [&] { paiements::ajouter_mode("mixté"); },
         "« Mixte » est réservé aux ventes payées par plusieurs modes."},
        {"nom vide", [&] { paiements::renommer_mode(carte, "   "); },
         "Le nom d'un mode de paiement ne peut pas être vide."},
        {"nom réservé", [&] { paiements::ajouter_mode("Mixte"); },
         "« Mixte » est réservé aux ventes payées par plusieurs modes."},
        {"aucun actif", [&] { paiements::enregistrer_modes(tous_inactifs()); },
         "Au moins un mode de paiement doit rester actif."},
        {"suppression", [&] { paiements::enregistrer_modes(sans(2)); },
         "Le mode de paiement « Carte » ne peut pas être supprimé : désactivez-le."},
        {"mode inconnu", [&] { paiements::activer_mode(999, false); },
         "Mode de paiement introuvable."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(refus(c.action), c.message);
        EXPECT_EQ(noms(paiements::lister_modes()), noms(avant));
    }
    // Cash may be switched off while another mode stays active.
    paiements::activer_mode(especes, false);
    EXPECT_FALSE(paiements::lister_modes()[0].actif);
}

// The default begins as Espèces. It follows Carte through a rename, then falls back to Espèces
// once Carte is inactive. An inactive or unknown id cannot be chosen.
TEST_F(ModesDePaiement, ModeParDefautDesVentes) {
    EXPECT_EQ(paiements::mode_par_defaut(), "Espèces");
    const std::int64_t carte = paiements::lister_modes()[2].id;
    paiements::definir_mode_par_defaut(carte);
    EXPECT_EQ(paiements::mode_par_defaut(), "Carte");
    paiements::renommer_mode(carte, "Carte bancaire");  // kept through a rename
    EXPECT_EQ(paiements::mode_par_defaut(), "Carte bancaire");
    paiements::activer_mode(carte, false);  // no longer offered: back to cash
    EXPECT_EQ(paiements::mode_par_defaut(), "Espèces");
    EXPECT_EQ(refus([&] { paiements::definir_mode_par_defaut(carte); }),
              "Un mode inactif ne peut pas être le mode par défaut.");
    EXPECT_EQ(refus([&] { paiements::definir_mode_par_defaut(999); }),
              "Mode de paiement introuvable.");
}

// A plain TEST: repartir gets its modes as an argument, and valeurs_par_defaut resets config so
// amounts format as in "4 000 FCFA". In this list Mobile Money requires a reference and Chèque is
// inactive. A blank "  " reference counts as missing. Only cash may go past what is left: after 2
// 000 in cash on 5 000, a 4 000 card payment exceeds the 3 000 left. A zero amount is refused even
// when other payments cover the total.
TEST(Repartition, LesReglesDuReglement) {
    config::valeurs_par_defaut();
    const std::vector<paiements::ModePaiement> modes = {{1, "Espèces", true, false},
                                                        {2, "Mobile Money", true, true},
                                                        {3, "Carte", true, false},
                                                        {4, "Chèque", false, false}};
    struct Cas {
        const char* quoi;
        double total;
        std::vector<Paiement> saisis;
        std::string message;
    };
    const std::vector<Cas> refuses = {
        {"rien", 5000, {}, "Ajoutez au moins un paiement."},
        {"référence manquante",
         5000,
         {{"Mobile Money", 5000, "  "}},
         "La référence de transaction est obligatoire pour « Mobile Money »."},
        {"carte au-delà du reste",
         5000,
         {{"Espèces", 2000, {}}, {"Carte", 4000, {}}},
         "Le paiement « Carte » de 4 000 FCFA dépasse le reste à payer (3 000 FCFA) : seules "
         "les espèces peuvent le dépasser."},
        {"total non couvert",
         5000,
         {{"Carte", 1500, {}}, {"Espèces", 500, {}}},
         "Les paiements ne couvrent pas le total : il reste 3 000 FCFA à payer."},
        {"mode inconnu", 5000, {{"Bitcoin", 5000, {}}}, "Mode de paiement inconnu : « Bitcoin »."},
        {"mode inactif",
         5000,
         {{"Chèque", 5000, {}}},
         "Le mode de paiement « Chèque » n'est plus actif."},
        {"montant nul",
         5000,
         {{"Carte", 0, {}}, {"Espèces", 5000, {}}},
         "Le montant d'un paiement doit être positif."},
        {"montant négatif",
         5000,
         {{"Espèces", -100, {}}},
         "Le montant d'un paiement doit être positif."},
    };
    for (const Cas& c : refuses) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(refus([&] { paiements::repartir(c.total, c.saisis, modes); }), c.message);
    }

    // Mobile money then cash: the cash beyond what is left is the change.
    auto e = paiements::repartir(
        20000, {{"Mobile Money", 12000, " 7F3K9 "}, {"Espèces", 10000, {}}}, modes);
    // 12 000 by phone leaves 8 000. The 10 000 cash covers that, and 2 000 goes back as change.
    // The cash payment is stored as 8 000, while montant_recu keeps the 10 000 handed over. The
    // reference is trimmed, and two modes make the sale "Mixte".
    ASSERT_EQ(e.paiements.size(), 2u);
    EXPECT_EQ(e.paiements[0].reference, "7F3K9");
    EXPECT_EQ(e.paiements[1].montant, 8000);
    EXPECT_EQ(e.montant_recu, 10000);
    EXPECT_EQ(e.monnaie_rendue, 2000);
    EXPECT_EQ(e.mode_paiement, "Mixte");

    // One mode only: its name, and no cash figures without cash.
    auto carte = paiements::repartir(2999.6, {{"Carte", 3000, {}}}, modes);
    EXPECT_EQ(carte.mode_paiement, "Carte");
    EXPECT_FALSE(carte.montant_recu);
    EXPECT_FALSE(carte.monnaie_rendue);

    // Cash entered twice: the change comes out of the last one, which goes when emptied.
    auto deux = paiements::repartir(7000, {{"Espèces", 5000, {}}, {"Espèces", 3000, {}}}, modes);
    // 7 000 against 8 000 in cash leaves 1 000 of change, taken from the last cash entry: 3 000
    // becomes 2 000. In the second call the 1 000 of change empties the last entry, so it is
    // dropped and one payment remains.
    ASSERT_EQ(deux.paiements.size(), 2u);
    EXPECT_EQ(deux.paiements[1].montant, 2000);
    EXPECT_EQ(deux.mode_paiement, "Espèces");
    auto vide = paiements::repartir(5000, {{"Espèces", 5000, {}}, {"Espèces", 1000, {}}}, modes);
    ASSERT_EQ(vide.paiements.size(), 1u);
    EXPECT_EQ(vide.monnaie_rendue, 1000);

    // Two decimals: 0.1 + 0.2 pays 0.3 exactly.
    config::DECIMALES = 2;
    auto cents = paiements::repartir(0.3, {{"Carte", 0.1, {}}, {"Espèces", 0.2, {}}}, modes);
    EXPECT_EQ(cents.monnaie_rendue, 0);
    // A sale of nothing is settled by one payment of nothing.
    EXPECT_EQ(paiements::repartir(0, {{"Espèces", 0, {}}}, modes).monnaie_rendue, 0);
    config::valeurs_par_defaut();
}

// Products "Coque" 2500 (cost 1800) stock 5 and "Chargeur" 6000 stock 2.
class VentesPayees : public test::AvecBase {
protected:
    // The fixed day and time are the ones the report and receipt tests below rely on.
    VentesPayees() {
        horloge::fixer("2026-05-10T14:30:00");
        coque = models::creer_produit("Coque", 1, "", "", 1800, 2500, 5).first;
        chargeur = models::creer_produit("Chargeur", 2, "", "", 4000, 6000, 2).first;
    }
    std::int64_t coque = 0, chargeur = 0;
};

TEST_F(VentesPayees, UneVenteMobileMoneyEtEspecesAvecMonnaie) {
    // 2 x 2500 + 6000 = 11 000: 7 000 by phone, 5 000 in cash, 1 000 back.
    auto v = paiements::finaliser_vente_payee(
        {{coque, 2, 2500}, {chargeur, 1, 6000}},
        {{"Mobile Money", 7000, "MP240510.1432.A07"}, {"Espèces", 5000, {}}}, "awa");
    // The stored cash payment is 11 000 − 7 000 = 4 000. The 5 000 received and 1 000 of change
    // are kept on the sale row. Stock drops from 5 to 3 and from 2 to 1.
    EXPECT_EQ(v.total, 11000);
    EXPECT_EQ(v.monnaie, 1000);

    db::db_cursor([&](db::Curseur& cur) {
        auto s = cur.un("SELECT * FROM sales WHERE id = ?", v.id);
        EXPECT_EQ(s->texte("mode_paiement"), "Mixte");
        EXPECT_EQ(s->reel("montant_recu"), 5000);
        EXPECT_EQ(s->reel("monnaie_rendue"), 1000);
        EXPECT_EQ(s->texte("vendeur"), "awa");
        std::vector<std::string> lignes;
        // Rows are read in insertion order, so they follow the order in which the payments were
        // entered. A missing reference shows as "-".
        for (const auto& l :
             cur.tous("SELECT mode, montant, reference FROM sale_payments WHERE sale_id = ?"
                      " ORDER BY id",
                      v.id))
            lignes.push_back(l.texte("mode") + " " + config::format_nombre(l.reel("montant")) +
                             " " + l.texte_opt("reference").value_or("-"));
        EXPECT_THAT(lignes, ElementsAre("Mobile Money 7 000 MP240510.1432.A07", "Espèces 4 000 -"));
    });
    EXPECT_EQ(models::produit_par_id(coque)->quantite, 3);
    EXPECT_EQ(models::produit_par_id(chargeur)->quantite, 1);

    // Reading the payments back restores the cash received, not only the stored net cash payment.
    auto lu = paiements::paiements_vente(v.id);
    ASSERT_EQ(lu.paiements.size(), 2u);
    EXPECT_EQ(lu.montant_recu, 5000);
}

// Virement requires a reference in the default list. Asking for 3 chargers exceeds the stock of 2.
// After each refusal there must be no sale, no payment row and only the two opening-stock
// movements.
TEST_F(VentesPayees, UnRefusNEcritRien) {
    struct Cas {
        const char* quoi;
        std::vector<sales::LignePanier> panier;
        std::vector<Paiement> paiements;
        std::string message;
    };
    const std::vector<Cas> cas = {
        {"référence manquante",
         {{coque, 1, 2500}},
         {{"Virement", 2500, {}}},
         "La référence de transaction est obligatoire pour « Virement »."},
        {"stock insuffisant",
         {{chargeur, 3, 6000}},
         {{"Espèces", 18000, {}}},
         "Stock insuffisant pour « Chargeur » (disponible : 2, demandé : 3)."},
        {"panier vide", {}, {{"Espèces", 1, {}}}, "Le panier est vide."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        EXPECT_EQ(refus([&] { paiements::finaliser_vente_payee(c.panier, c.paiements); }),
                  c.message);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 0);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_payments"), 0);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements"), 2);  // the two initial stocks
        EXPECT_EQ(models::produit_par_id(chargeur)->quantite, 2);
    }
}

TEST_F(VentesPayees, LeTicketDetailleLesPaiements) {
    auto v = paiements::finaliser_vente_payee(
        {{coque, 2, 2500}, {chargeur, 1, 6000}},
        {{"Mobile Money", 7000, "7F3K9QX2LMN04RT"}, {"Espèces", 5000, {}}}, "awa");
    // The receipt PDF is parsed back into pages of positioned text lines.
    auto pages = test::lire_pdf(ticket::generer_ticket(v.id));
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> textes;
    for (const auto& l : pages[0].lignes)
        textes.push_back(l.texte);
    // 35 characters a line: the reference is cut inside its brackets.
    EXPECT_THAT(textes, ::testing::IsSupersetOf({"TOTAL: 11 000 FCFA",
                                                 "Mobile Money (réf. 7F3K9QX2…) 7 000",
                                                 "Espèces 4 000", "Reçu 5 000", "Monnaie 1 000"}));
    // Amounts end at the right margin, as the article lines do.
    const double droite = pages[0].largeur - 3 * pdf::MM;
    // The expected right edge is the page width less 3 mm. Only the received-cash line and the
    // mobile line are measured, to within 0.5.
    for (const auto& l : pages[0].lignes) {
        if (l.texte.starts_with("Reçu") || l.texte.starts_with("Mobile")) {
            EXPECT_NEAR(l.droite(), droite, 0.5) << l.texte;
        }
    }
}

// On day one, a 2 500 sale paid 1 000 by phone and 2 000 in cash stores 1 500 cash after 500 of
// change. Cash therefore totals 1 500 + 5 000 = 6 500 over two sales. Entries are expected largest
// amount first.
TEST_F(VentesPayees, LaRepartitionParModeLitLesPaiements) {
    paiements::finaliser_vente_payee({{coque, 1, 2500}},
                                     {{"Mobile Money", 1000, "A1"}, {"Espèces", 2000, {}}});
    paiements::finaliser_vente_payee({{coque, 2, 2500}}, {{"Espèces", 5000, {}}});
    // A sale recorded the older way carries no payment rows: one payment of its mode.
    sales::finaliser_vente({{chargeur, 1, 6000}}, "Carte");
    // Moving the clock dates the last sale on the next day, so the single-day and two-day reports
    // differ by it.
    horloge::fixer("2026-05-11T09:00:00");
    paiements::finaliser_vente_payee({{coque, 1, 2500}}, {{"Carte", 2500, {}}});

    auto texte = [](const std::vector<reports::EntreePaiement>& r) {
        std::vector<std::string> t;
        for (const auto& e : r)
            t.push_back(e.mode + " " + std::to_string(e.nb) + " " + config::format_nombre(e.ca));
        return t;
    };
    EXPECT_THAT(texte(reports::rapport_journee("2026-05-10").par_paiement),
                ElementsAre("Espèces 2 6 500", "Carte 1 6 000", "Mobile Money 1 1 000"));
    EXPECT_THAT(texte(reports::repartition_paiements("2026-05-10", "2026-05-11")),
                ElementsAre("Carte 2 8 500", "Espèces 2 6 500", "Mobile Money 1 1 000"));
    EXPECT_THAT(texte(reports::repartition_paiements("2026-05-11")), ElementsAre("Carte 1 2 500"));
}

using MagasinAncien = test::AvecMaison;

// Builds a store in an older format at DB_PATH, then lets init_db migrate it. The sale with id 2
// has no payment rows, so it reads back as one 7 500 card payment with no cash received.
TEST_F(MagasinAncien, UneVenteDUneAncienneVersionEstUnPaiementDeSonMode) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    test::construire_base_ancienne(config::DB_PATH, 4);
    db::init_db();
    auto p = paiements::paiements_vente(2);
    ASSERT_EQ(p.paiements.size(), 1u);
    EXPECT_EQ(p.paiements[0].mode, "Carte");
    EXPECT_EQ(p.paiements[0].montant, 7500);
    EXPECT_FALSE(p.montant_recu);
    // At width 35: "Carte" (5) + 24 spaces + " 7 500" (6) = 35, so the amount ends at the last
    // column.
    EXPECT_THAT(paiements::lignes_ticket(p, 35),
                ElementsAre("Carte" + std::string(24, ' ') + " 7 500"));
    EXPECT_EQ(reports::repartition_paiements().size(), 2u);
    // Migrated stores get the default list of modes.
    EXPECT_EQ(paiements::lister_modes().size(), 6u);
}

}  // namespace

namespace {

// Reglement collects payments against a total one at a time. ajouter without an amount puts the
// whole remainder in that mode: 6 500 here, leaving nothing to pay and no change.
TEST(Reglement, UneToucheOuPlusieursPaiements) {
    config::valeurs_par_defaut();
    const std::vector<paiements::ModePaiement> modes = {
        {1, "Espèces", true, false}, {2, "Mobile Money", true, true}, {3, "Carte", true, false}};
    // Nothing typed: the whole total in the selected mode.
    paiements::Reglement une_touche(6500, modes);
    une_touche.ajouter("Espèces");
    EXPECT_TRUE(une_touche.couvert());
    EXPECT_EQ(une_touche.paiements().at(0).montant, 6500);
    EXPECT_EQ(une_touche.monnaie(), 0);

    paiements::Reglement r(20000, modes);
    EXPECT_TRUE(r.reference_requise("Mobile Money"));
    EXPECT_EQ(refus([&] { r.ajouter("Mobile Money", 12000); }),
              "La référence de transaction est obligatoire pour « Mobile Money ».");
    EXPECT_TRUE(r.paiements().empty());  // a refusal changes nothing
    r.ajouter("Mobile Money", 12000, " 7F3K ");
    EXPECT_EQ(r.reste(), 8000);
    EXPECT_FALSE(r.couvert());
    EXPECT_EQ(r.monnaie(), 0);
    // With 8 000 left, a 9 000 card payment is refused. Only cash may go beyond what is left.
    EXPECT_EQ(refus([&] { r.ajouter("Carte", 9000); }),
              "Le paiement « Carte » de 9 000 FCFA dépasse le reste à payer (8 000 FCFA) : "
              "seules les espèces peuvent le dépasser.");
    r.ajouter("Espèces", 10000);
    EXPECT_TRUE(r.couvert());
    EXPECT_EQ(r.monnaie(), 2000);
    EXPECT_EQ(r.paiements().at(0).reference, "7F3K");
    // Taking the cash back reopens what is left; what remains records as it stands.
    r.retirer(1);
    r.retirer(7);
    EXPECT_EQ(r.reste(), 8000);
    // Without an amount, the card takes the remaining 8 000. With the mobile payment that makes
    // two modes, hence "Mixte".
    r.ajouter("Carte");
    EXPECT_EQ(paiements::repartir(r.total(), r.paiements(), modes).mode_paiement, "Mixte");
}

}  // namespace
