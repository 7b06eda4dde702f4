// Customers who buy on account: their ledger, limits, repayments, the drawer and reports,
// and two tills charging one customer at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/auth.h"
#include "core/caisse.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/reports.h"
#include "core/retours.h"
#include "database/db.h"
#include "database/models.h"
#include "reports_fixture.h"
#include "support/lecteurs.h"
#include "support/maison.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

// This is the default name of the mode that puts a payment on the customer's account. Renaming it
// keeps it a credit mode.
const std::string CREDIT = "Crédit client";

// Returns the ErreurMetier message, or "(accepté)" when f returns. Any other exception is not
// caught.
std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "(accepté)";
}

class Clients : public test::AvecBase {
protected:
    Clients() {
        // The clock is fixed so that ledger entries are dated. Coque sells at 1 000 with 1 000 in
        // stock, which is enough for every sale in these tests.
        horloge::fixer("2026-01-05T09:00:00");
        coque = models::creer_produit("Coque", 1, "", "", 500, 1000, 1000).first;
    }

    std::int64_t client(const std::string& nom, double plafond, const std::string& tel = "") {
        // The fields are, in order, name, phone, credit limit and note, as modifier_client's use
        // shows. A non-zero limit needs an administrator, hence admin.
        return clients::creer_client({nom, tel, plafond, ""}, admin);
    }

    // A sale of `montant` (whole thousands), all of it on account.
    paiements::VentePayee a_credit(std::int64_t id, double montant,
                                   const std::optional<clients::Autorisation>& a = {}) {
        // For example, 8 000 gives 8 units at 1 000, so the line total equals the credit payment.
        // Anything that is not a whole thousand is cut off.
        const auto n = static_cast<std::int64_t>(montant / 1000);
        return clients::finaliser_vente_a_credit({{coque, n, 1000}}, {{CREDIT, montant, {}}}, id,
                                                 "awa", std::nullopt, a)
            .vente;
    }

    double solde_du_registre(std::int64_t id) {
        // Sums the ledger directly, apart from the customer's stored balance, so the tests can
        // check that the two agree.
        return db::db_lecture([&](db::Curseur& cur) {
            return cur
                .scalaire<double>(
                    "SELECT COALESCE(SUM(montant), 0) FROM customer_ledger WHERE client_id = ?", id)
                .value_or(0);
        });
    }

    // An empty result counts as 0 sales.
    std::int64_t nb_ventes() {
        return db::db_lecture([](db::Curseur& cur) {
                   return cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM sales");
               })
            .value_or(0);
    }

    std::int64_t coque = 0;
    auth::Utilisateur admin{1, "admin", "admin"};
    auth::Utilisateur awa{2, "awa", "vendeur"};
};

TEST_F(Clients, LeModeCreditExisteParDefautEtUneVenteSansClientEstRefusee) {
    // The credit mode comes last in the list.
    const auto modes = paiements::lister_modes(true);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back().nom, CREDIT);
    EXPECT_TRUE(modes.back().credit);
    // A credit payment with no customer is refused, and no sale is left, as the count below shows.
    EXPECT_EQ(refus([&] {
                  paiements::finaliser_vente_payee({{coque, 1, 1000}}, {{CREDIT, 1000, {}}});
              }),
              "Choisissez le client de cette vente à crédit (F7).");
    EXPECT_EQ(nb_ventes(), 0);
    // Renamed, it stays the credit mode.
    paiements::renommer_mode(modes.back().id, "Ardoise");
    EXPECT_TRUE(paiements::lister_modes().back().credit);
}

TEST_F(Clients, FicheRecherchePermissions) {
    // "0708091011" clashes with "07 08 09 10 11", so phones are compared by their digits.
    const std::int64_t aicha = client("Aïcha Koné", 20000, "07 08 09 10 11");
    // Two customers may share a name, never a phone, however it is written.
    EXPECT_NO_THROW(client("Aïcha Koné", 0, "05 55 55 55 55"));
    EXPECT_EQ(refus([&] { client("Awa", 0, "0708091011"); }),
              "Le numéro « 0708091011 » est déjà celui du client « Aïcha Koné ».");
    EXPECT_EQ(refus([&] { client("   ", 0); }), "Le nom du client est obligatoire.");
    EXPECT_EQ(refus([&] { client("X", 0, "abc"); }), "Numéro de téléphone invalide : « abc ».");

    // The catalogue's folded search, over the name and the phone's digits.
    EXPECT_EQ(clients::lister_clients("AICHA").size(), 2u);
    // "0708" matches only the first Aïcha's phone. "100%" matches nothing, so % is taken
    // literally.
    ASSERT_EQ(clients::lister_clients("0708").size(), 1u);
    EXPECT_EQ(clients::lister_clients("0708")[0].id, aicha);
    EXPECT_TRUE(clients::lister_clients("100%").empty());

    // A cashier creates and edits, never the limit, never deactivates.
    EXPECT_EQ(refus([&] {
                  // A cashier may create a customer only with a limit of 0, as the next line
                  // shows.
                  clients::creer_client({"Bintou", "", 5000, ""}, awa);
              }),
              "Seul un administrateur peut fixer le plafond de crédit.");
    const std::int64_t bintou = clients::creer_client({"Bintou", "01 02", 0, ""}, awa);
    EXPECT_NO_THROW(
        clients::modifier_client(bintou, {"Bintou Diallo", "01 02", 0, "voisine"}, awa));
    EXPECT_EQ(refus([&] {
                  clients::modifier_client(bintou, {"Bintou", "", 1000, ""}, awa);
              }),
              "Seul un administrateur peut changer le plafond de crédit.");
    EXPECT_EQ(refus([&] { clients::activer_client(bintou, false, awa); }),
              "Seul un administrateur peut désactiver ou réactiver un client.");
    // An administrator changes the limit, along with the other fields.
    clients::modifier_client(bintou, {"Bintou Diallo", "01 02", 3000, "voisine"}, admin);
    const auto b = clients::client_par_id(bintou);
    EXPECT_EQ(b->nom, "Bintou Diallo");
    EXPECT_EQ(b->plafond, 3000);
    EXPECT_EQ(b->note, "voisine");
}

// Charges, repayments, adjustments and a refund to the account, with the balance after each
// and the age of what is owed on 15 April.
TEST_F(Clients, RegistreSoldesEtAnciennete) {
    // The 100 000 limit is above every balance below, so no step is refused.
    const std::int64_t id = client("Moussa", 100000);
    struct Pas {
        const char* date;
        std::function<void()> action;
        double solde;
    };
    std::int64_t vente_avril = 0;
    // Each step is dated, acts, then gives the expected balance: 10 000, +8 000, −12 000, −1 000,
    // +7 000, −2 000 returned, +500.
    const std::vector<Pas> pas = {
        {"2026-01-05T10:00:00", [&] { a_credit(id, 10000); }, 10000},
        {"2026-02-10T10:00:00", [&] { a_credit(id, 8000); }, 18000},
        {"2026-03-01T10:00:00",
         [&] { clients::encaisser_reglement(id, 12000, "Mobile Money", "MM-1", awa); }, 6000},
        {"2026-03-20T10:00:00", [&] { clients::ajuster(id, -1000, "Geste commercial", admin); },
         5000},
        {"2026-04-01T10:00:00", [&] { vente_avril = a_credit(id, 7000).id; }, 12000},
        {"2026-04-02T10:00:00",
         [&] {
             const auto lignes = sales::detail_vente(vente_avril).lignes;
             // Two of the seven April units are returned to the account, which takes 2 000 off the
             // balance: 12 000 → 10 000.
             retours::enregistrer_retour(vente_avril, {{lignes[0].id, 2, true}}, CREDIT, "awa");
         },
         10000},
        {"2026-04-03T10:00:00", [&] { clients::ajuster(id, 500, "Erreur de saisie", admin); },
         10500},
    };
    // The clock is set to each step's date, so every ledger entry carries it. Both the stored
    // balance and the ledger sum are checked after each step.
    for (const Pas& p : pas) {
        SCOPED_TRACE(p.date);
        horloge::fixer(p.date);
        p.action();
        EXPECT_EQ(clients::client_par_id(id)->solde, p.solde);
        EXPECT_EQ(solde_du_registre(id), p.solde);
    }
    // Repaid 12 000 and written off 1 000 and refunded 2 000: the January charge is paid,
    // 5 000 of February's is left with 500 of correction... oldest first.
    const clients::Anciennete a = clients::anciennete(id, "2026-04-15");
    // The debt dates from the oldest charge that is not fully settled when credits are applied
    // oldest first: January's 10 000 is cleared, and February's is not.
    EXPECT_EQ(a.doit_depuis, "2026-02-10");
    // Credits 12 000 + 1 000 + 2 000 = 15 000 settle January (10 000) and 5 000 of
    // February: 3 000 of February (64 days) and April's 7 000 and 500 (under 30 days).
    EXPECT_THAT(a.tranches, ElementsAre(7500, 0, 3000, 0));
    EXPECT_EQ(clients::client_par_id(id)->doit_depuis, "2026-02-10");

    // The range from 1 March to 1 April includes both ends. It opens at 18 000, holds the
    // repayment, the adjustment and April's charge, and closes at 18 000 − 12 000 − 1 000 + 7 000
    // = 12 000.
    const auto r = clients::releve(id, "2026-03-01", "2026-04-01");
    EXPECT_EQ(r.solde_ouverture, 18000);
    EXPECT_EQ(r.ecritures.size(), 3u);
    EXPECT_EQ(r.solde_cloture, 12000);

    // Moussa is the only customer here, and the one listed with 10 500 owed.
    const auto c = clients::creances("2026-04-15");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].client.solde, 10500);
}

TEST_F(Clients, RemboursementEtAjustementRefusesHorsRegles) {
    const std::int64_t id = client("Moussa", 50000);
    a_credit(id, 5000);
    // A repayment may not exceed the balance: 6 000 > 5 000.
    EXPECT_EQ(refus([&] { clients::encaisser_reglement(id, 6000, "Carte", {}, awa); }),
              "Le règlement de 6 000 FCFA dépasse ce que « Moussa » doit (5 000 FCFA).");
    EXPECT_EQ(refus([&] { clients::encaisser_reglement(id, 0, "Carte", {}, awa); }),
              "Le montant du règlement doit être positif.");
    EXPECT_EQ(refus([&] { clients::encaisser_reglement(id, 1000, CREDIT, {}, awa); }),
              "Un règlement ne peut pas être payé à crédit.");
    EXPECT_EQ(refus([&] { clients::encaisser_reglement(id, 1000, "Mobile Money", {}, awa); }),
              "La référence de transaction est obligatoire pour « Mobile Money ».");
    // Cash needs an open drawer session, and none is open in this test.
    EXPECT_EQ(refus([&] { clients::encaisser_reglement(id, 1000, "Espèces", {}, awa); }),
              "Ouvrez d'abord la caisse : un règlement en espèces entre dans le tiroir.");
    EXPECT_EQ(refus([&] { clients::ajuster(id, -1000, "Perte", awa); }),
              "Seul un administrateur peut ajuster le compte d'un client.");
    EXPECT_EQ(refus([&] { clients::ajuster(id, -1000, "  ", admin); }),
              "Le motif de l'ajustement est obligatoire.");
    // None of the refused operations changed the balance.
    EXPECT_EQ(clients::client_par_id(id)->solde, 5000);

    // A deactivated customer buys no more on account but still repays.
    clients::activer_client(id, false, admin);
    // Once deactivated, the customer cannot buy on account but can still repay. After a full
    // repayment the balance is 0 and there is no date owed from.
    EXPECT_EQ(refus([&] { a_credit(id, 1000); }), "Le client « Moussa » est désactivé.");
    clients::encaisser_reglement(id, 5000, "Carte", {}, awa);
    EXPECT_EQ(clients::client_par_id(id)->solde, 0);
    EXPECT_FALSE(clients::client_par_id(id)->doit_depuis);
}

TEST_F(Clients, PlafondSansPuisAvecAutorisation) {
    // patron is an administrator and ibou a cashier. They are used to authorise going over the
    // limit.
    auth::creer_utilisateur("patron", "secret-patron", "admin");
    auth::creer_utilisateur("ibou", "secret-ibou", "vendeur");
    const std::int64_t id = client("Moussa", 10000);
    a_credit(id, 8000);
    const std::int64_t ventes = nb_ventes();
    const auto stock = models::produit_par_id(coque)->quantite;

    // 8 000 owed + 3 000 = 11 000, which is over the 10 000 limit.
    EXPECT_EQ(refus([&] { a_credit(id, 3000); }),
              "Plafond de crédit dépassé pour « Moussa » : il doit 8 000 FCFA pour un plafond de "
              "10 000 FCFA, cette vente ajoute 3 000 FCFA. Un administrateur peut l'autoriser.");
    // Besides its message, the refusal has its own exception type.
    EXPECT_THROW(a_credit(id, 3000), clients::PlafondDepasse);
    EXPECT_EQ(refus([&] {
                  a_credit(id, 3000, clients::Autorisation{"patron", "faux"});
              }),
              "Nom ou mot de passe de l'administrateur incorrect.");
    EXPECT_EQ(refus([&] {
                  a_credit(id, 3000, clients::Autorisation{"ibou", "secret-ibou"});
              }),
              "Seul un administrateur peut autoriser un dépassement du plafond.");
    // Nothing of the refused sales is kept.
    EXPECT_EQ(nb_ventes(), ventes);
    // A refused sale leaves the sale count, the stock and the balance as they were.
    EXPECT_EQ(models::produit_par_id(coque)->quantite, stock);
    EXPECT_EQ(clients::client_par_id(id)->solde, 8000);

    // Within the limit, split with cash: only the credit part goes on account.
    const auto v = clients::finaliser_vente_a_credit(
        {{coque, 3, 1000}}, {{"Espèces", 1000, {}}, {CREDIT, 2000, {}}}, id, "awa");
    // Only the 2 000 credit part is charged. 8 000 + 2 000 = 10 000 reaches the limit exactly and
    // is accepted.
    EXPECT_EQ(v.a_credit, 2000);
    EXPECT_EQ(v.nouveau_solde, 10000);

    // 3 000 more goes over the limit and passes with an administrator's password: 10 000 + 3 000 =
    // 13 000.
    const auto autorisee = clients::finaliser_vente_a_credit(
        {{coque, 3, 1000}}, {{CREDIT, 3000, {}}}, id, "awa", std::nullopt,
        clients::Autorisation{"patron", "secret-patron"});
    EXPECT_EQ(autorisee.nouveau_solde, 13000);
    const auto r = clients::releve(id);
    // The ledger holds three charges (8 000, 2 000, 3 000), and only the third records who
    // authorised it.
    ASSERT_EQ(r.ecritures.size(), 3u);
    EXPECT_FALSE(r.ecritures[1].autorise_par);
    EXPECT_EQ(r.ecritures[2].autorise_par, "patron");
    EXPECT_EQ(r.ecritures[2].sale_id, autorisee.vente.id);
    // The sale's credit details: the customer, the amount on account and the balance after it.
    const auto credit = clients::credit_de_vente(autorisee.vente.id);
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->client.nom, "Moussa");
    EXPECT_EQ(credit->a_credit, 3000);
    EXPECT_EQ(credit->solde_apres, 13000);
}

// A credit sale is turnover but no money; a repayment is money in, in its drawer.
TEST_F(Clients, TiroirEtRapportDuJour) {
    horloge::fixer("2026-05-10T08:00:00");
    const std::int64_t id = client("Moussa", 50000);
    // Awa's drawer session opens with a float of 10 000.
    const std::int64_t session = caisse::ouvrir_session("awa", 10000);
    horloge::fixer("2026-05-10T09:00:00");
    paiements::finaliser_vente_payee({{coque, 2, 1000}}, {{"Espèces", 2000, {}}}, "awa", session);
    clients::finaliser_vente_a_credit(
        {{coque, 5, 1000}}, {{"Espèces", 1000, {}}, {CREDIT, 4000, {}}}, id, "awa", session);
    horloge::fixer("2026-05-10T10:00:00");
    // The repayment is taken by Awa, and its cash is counted in her open session.
    clients::encaisser_reglement(id, 1500, "Espèces", {}, awa);  // into Awa's open drawer
    clients::encaisser_reglement(id, 500, "Mobile Money", "MM-9", awa);

    const caisse::BilanSession b = caisse::bilan_session(session);
    // 10 000 float + 2 000 cash sale + 1 000 cash part of the credit sale + 1 500 repayment = 14
    // 500.
    EXPECT_EQ(b.especes.attendues(), 10000 + 2000 + 1000 + 1500);
    // Nothing to count for the sales on account; the phone repayment is expected.
    std::vector<std::string> modes;
    for (const auto& c : b.comptage)
        modes.push_back(c.mode + " " + std::to_string(static_cast<int>(c.attendu)));
    // The phone repayment of 500 is the only amount expected under Mobile Money. The credit mode
    // has no line to count.
    EXPECT_THAT(modes, ElementsAre("Espèces 14500", "Mobile Money 500", "Carte 0", "Virement 0",
                                   "Autre 0"));
    EXPECT_EQ(caisse::especes_en_caisse("2026-05-10", "2026-05-10").attendues(), 14500);

    const reports::RapportJournee j = reports::rapport_journee("2026-05-10");
    // Turnover is 2 000 + 5 000 = 7 000. Of it, 4 000 was on account and 2 000 + 1 000 = 3 000 was
    // paid at the till.
    EXPECT_EQ(j.ca_total, 7000);  // turnover: both sales
    EXPECT_EQ(j.ventes_a_credit, 4000);
    EXPECT_EQ(j.encaisse_ventes, 3000);  // the money the sales brought
    ASSERT_EQ(j.reglements_clients.size(), 2u);
    EXPECT_EQ(j.reglements_clients[0].mode, "Espèces");
    EXPECT_EQ(j.reglements_clients[0].ca, 1500);
    EXPECT_EQ(j.especes.attendues(), 14500);
    // The breakdown by mode is of money: the part put on account is said apart.
    auto modes_de = [](const std::vector<reports::EntreePaiement>& v) {
        std::vector<std::string> r;
        for (const auto& e : v)
            r.push_back(e.mode + " " + std::to_string(e.nb) + " " +
                        std::to_string(static_cast<int>(e.ca)));
        return r;
    };
    // Both sales took cash, 3 000 in all. The credit part is not listed as a mode.
    EXPECT_THAT(modes_de(j.par_paiement), ElementsAre("Espèces 2 3000"));
    const reports::PaiementsPeriode p = reports::paiements_periode("2026-05-10", "2026-05-10");
    EXPECT_THAT(modes_de(p.recus), ElementsAre("Espèces 2 3000"));
    EXPECT_EQ(p.a_credit.nb, 1);
    EXPECT_EQ(p.a_credit.ca, 4000);
    EXPECT_THAT(modes_de(p.reglements_clients),
                ElementsAre("Espèces 1 1500", "Mobile Money 1 500"));
    // A mode renamed since still counts as credit for the sales made in it.
    paiements::renommer_mode(
        [] {
            for (const auto& m : paiements::lister_modes())
                if (m.credit)
                    return m.id;
            return std::int64_t{0};
        }(),
        "Ardoise");
    // The 4 000 still counts as credit after the rename. The next day has no credit sales.
    EXPECT_EQ(reports::paiements_periode("2026-05-10", "2026-05-10").a_credit.ca, 4000);
    EXPECT_EQ(reports::paiements_periode("2026-05-11", "2026-05-11").a_credit.nb, 0);

    // Read as the owner reads them: the report's summary, the workbook's sheets.
    std::vector<std::string> lignes;
    // The PDF's text is read line by line, as printed.
    for (const auto& p : test::lire_pdf(reports::generer_rapport_journee_pdf("10/05/2026")))
        for (const auto& l : p.lignes)
            lignes.push_back(l.texte);
    EXPECT_THAT(lignes, Contains("dont ventes à crédit 4 000 FCFA"));
    EXPECT_THAT(lignes, Contains("dont encaissé 3 000 FCFA"));
    EXPECT_THAT(lignes, Contains("Règlements de clients reçus 2 000 FCFA"));
    EXPECT_THAT(lignes, Contains("Espèces 1 1 500 FCFA"));
    // The workbook's older sheets are still written for the SQLite file alone.
    if (db::sur_serveur())
        return;
    // Cells read back as "type:value" under "Sheet!Cell". The balance shown is 4 000 charged − 1
    // 500 − 500 repaid = 2 000.
    const auto c = test::lire_classeur(reports::exporter_ventes_excel("2026-05-10", "2026-05-10"));
    EXPECT_EQ(c.at("Créances!A2"), "str:Moussa");
    EXPECT_EQ(c.at("Créances!C2"), "int:2000");
    EXPECT_EQ(c.at("Créances!D2"), "int:2000");
    EXPECT_EQ(c.at("Comptes clients!E2"), "int:4000");
    EXPECT_EQ(c.at("Comptes clients!F3"), "int:1500");
    // Money only on the breakdown sheet.
    EXPECT_EQ(c.at("Paiements par mode#lignes"), "2");
    // Only one row follows the header, and it is for Espèces.
    EXPECT_EQ(c.at("Paiements par mode!A2"), "str:Espèces");
}

// Four threads charge 3 000 each at the same moment. A customer with a 1 000 000 limit must keep
// every charge, and one with a 10 000 limit must take exactly as many as fit.
TEST_F(Clients, DeuxCaissesChargentLeMemeClientEnMemeTemps) {
    const std::int64_t id = client("Moussa", 1000000);
    const std::int64_t serre = client("Serré", 10000);
    constexpr int N = 4;
    for (std::int64_t cible : {id, serre}) {
        // The latch holds each thread until all four are ready, so the charges really overlap.
        std::latch depart(N);
        std::vector<std::thread> caisses;
        std::vector<std::string> erreurs(N);
        for (int i = 0; i < N; ++i)
            caisses.emplace_back([&, i] {
                depart.arrive_and_wait();
                try {
                    a_credit(cible, 3000);
                } catch (const clients::PlafondDepasse&) {
                    erreurs[static_cast<std::size_t>(i)] = "plafond";
                } catch (const std::exception& e) {
                    erreurs[static_cast<std::size_t>(i)] = e.what();
                }
            });
        for (auto& c : caisses)
            c.join();
        int refus_plafond = 0;
        for (const auto& e : erreurs) {
            if (e == "plafond")
                ++refus_plafond;
            else
                EXPECT_EQ(e, "");
        }
        const double solde = clients::client_par_id(cible)->solde;
        // The stored balance must equal the ledger sum, so no concurrent charge was lost on either
        // side.
        EXPECT_EQ(solde, solde_du_registre(cible));
        if (cible == id) {
            EXPECT_EQ(refus_plafond, 0);
            EXPECT_EQ(solde, N * 3000);  // every charge kept
        } else {
            // 3 × 3 000 = 9 000 fits within 10 000, and a fourth charge would make it 12 000, so
            // exactly one is refused.
            EXPECT_EQ(refus_plafond, N - 3);  // three fit within 10 000
            EXPECT_EQ(solde, 9000);
        }
    }
}

}  // namespace
