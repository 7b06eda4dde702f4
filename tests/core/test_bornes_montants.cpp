// Amounts the core takes from outside: each entry point refuses what is not a finite
// number within the screens' bound before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "core/caisse.h"
#include "core/paiements.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/maison.h"

namespace {

using paiements::Paiement;

// Every test starts with one product, "Coque", whose id this member keeps for the cases below.
class BornesMontants : public test::AvecBase {
protected:
    // Base classes are constructed before member initialisers run, so whatever AvecBase prepares
    // is in place when this product is created.
    std::int64_t produit = models::creer_produit("Coque", std::nullopt, "", "", 100, 250, 50, 5,
                                                 std::nullopt, std::nullopt)
                               .first;
    // Counts the rows of a table named by a literal; COUNT(*) always yields exactly one row, so
    // the scalar result is present to dereference.
    static std::int64_t lignes(const char* table) {
        return db::db_cursor([&](db::Curseur& cur) {
            return *cur.scalaire<std::int64_t>(std::string("SELECT COUNT(*) FROM ") + table);
        });
    }
};

TEST_F(BornesMontants, ChaqueEntreeRefuseUnMontantHorsBornes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The open session gives the drawer cases something to refuse on; the refused opening for
    // binta must not add a second one.
    const std::int64_t session = caisse::ouvrir_session("awa", 5000);
    struct Cas {
        const char* nom;
        std::function<void()> appel;
        std::string message;  // a part of the refusal
    };
    const std::vector<Cas> cas = {
        {"deux paiements énormes",
         [&] {
             // Each 1e308 is finite, yet the two summed would overflow a double to infinity; the
             // expected refusal still names a single payment's amount.
             paiements::finaliser_vente_payee({{produit, 1, 250}},
                                              {{"Espèces", 1e308, {}}, {"Espèces", 1e308, {}}});
         },
         "le montant d'un paiement"},
        {"espèces démesurées",
         [&] {
             paiements::finaliser_vente_payee({{produit, 1, 250}}, {{"Espèces", 1e300, {}}});
         },
         "le montant d'un paiement"},
        {"paiement infini",
         [&] {
             paiements::finaliser_vente_payee({{produit, 1, 250}}, {{"Carte", inf, {}}});
         },
         "le montant d'un paiement"},
        {"paiement indéfini",
         [&] {
             paiements::finaliser_vente_payee({{produit, 1, 250}}, {{"Espèces", nan, {}}});
         },
         "le montant d'un paiement"},
        {"prix négatif",
         [&] {
             paiements::finaliser_vente_payee({{produit, 1, -100}}, {{"Espèces", 100, {}}});
         },
         "le prix de « Coque » ne peut pas être négatif"},
        {"prix négatif sans paiement",
         [&] {
             sales::finaliser_vente({{produit, 2, -50}});
         },
         "le prix de « Coque » ne peut pas être négatif"},
        {"prix démesuré",
         [&] {
             // 1e300 is finite but far beyond the bound of 1 000 000 000 000 that the message
             // states.
             sales::finaliser_vente({{produit, 1, 1e300}});
         },
         "doit être un nombre d'au plus 1 000 000 000 000"},
        {"fond de caisse", [&] { caisse::ouvrir_session("binta", 1e300); }, "le fond de caisse"},
        {"mouvement", [&] { caisse::mouvement_caisse(session, "entree", 1e300, "Appoint"); },
         "le montant du mouvement"},
        {"mouvement infini", [&] { caisse::mouvement_caisse(session, "sortie", inf, "Banque"); },
         "le montant du mouvement"},
        {"comptage", [&] { caisse::cloturer_session(session, 1e300); }, "un montant compté"},
        {"comptage d'un autre mode",
         [&] {
             // A NaN among the counts for a mode other than cash is refused like a bad cash count.
             caisse::cloturer_session(session, 5000, {{"Carte", nan}});
         },
         "un montant compté"},
    };
    // A call that returns is a failure, and an ErreurMetier must carry the case's substring; any
    // other exception escapes the loop and fails the test.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            c.appel();
            ADD_FAILURE() << "accepté";
        } catch (const ErreurMetier& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
    // Refused calls leave no trace: no sale, payment or cash movement, and only the session opened
    // above.
    EXPECT_EQ(lignes("sales"), 0);
    EXPECT_EQ(lignes("sale_payments"), 0);
    EXPECT_EQ(lignes("cash_movements"), 0);
    EXPECT_EQ(lignes("cash_sessions"), 1);
    EXPECT_FALSE(caisse::bilan_session(session).ecart_total);  // still open
}

// A sale of nothing paid in cash keeps its payment, like any other sale.
TEST_F(BornesMontants, UneVenteANePasPayerGardeSesPaiements) {
    const std::int64_t offert = models::creer_produit("Étui offert", std::nullopt, "", "", 0, 0, 5,
                                                      1, std::nullopt, std::nullopt)
                                    .first;
    // Nothing is due, 100 + 200 = 300 is handed over in cash, and all 300 goes back as change.
    const auto vente = paiements::finaliser_vente_payee(
        {{offert, 1, 0}}, {{"Espèces", 100, {}}, {"Espèces", 200, {}}});
    const auto p = paiements::paiements_vente(vente.id);
    // The two cash payments are kept as a single payment of 0 under the cash mode.
    ASSERT_EQ(p.paiements.size(), 1u);
    EXPECT_EQ(p.paiements[0].mode, "Espèces");
    EXPECT_EQ(p.paiements[0].montant, 0);
    EXPECT_EQ(p.montant_recu, 300);
    EXPECT_EQ(p.monnaie_rendue, 300);
    // The sale itself reports cash as its payment mode.
    EXPECT_EQ(sales::detail_vente(vente.id).vente->mode_paiement, "Espèces");
}

}  // namespace
