/*
 * Checks what a product keeps once it has been sold, and the wording the catalogue shows. The
 * Historique fixture fixes the clock to 10 May 2026, creates two products and records one sale of
 * both, so that the tests can archive a sold product and compare the sale detail, the day's
 * totals, the margin and the daily report before and after. Other tests check that a printed
 * barcode leads back to its product, and the texts of the deletion, check-digit and duplicate-code
 * questions. Alertes checks that the products screen and the alert list flag the same rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/horloge.h"
#include "core/catalogue.h"
#include "core/qr_generator.h"
#include "core/reports.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

// Sale 1: 1 "Coque" 3 000 + 1 "Câble" 25 000 = 28 000, today.
class Historique : public test::AvecBase {
protected:
    Historique() {
        // The reports are asked for "2026-05-10" and the sale is expected under ventes_du_jour, so
        // the clock must be fixed before the sale is recorded.
        horloge::fixer("2026-05-10T14:30:00");
        // The last argument is the stock, so 5 units leave room for the one sold below.
        coque = models::creer_produit("Coque", 1, "", "", 1000, 3000, 5).first;
        cable = models::creer_produit("Câble", 3, "", "", 20000, 25000, 5).first;
        // The line prices match the expected turnover: 3 000 + 25 000 = 28 000. .first is the new
        // sale's id.
        vente = sales::finaliser_vente({{coque, 1, 3000}, {cable, 1, 25000}}).first;
    }
    std::int64_t coque = 0, cable = 0, vente = 0;
};

TEST_F(Historique, ArchiverUnProduitVenduLaisseVentesEtChiffresIntacts) {
    // Each line becomes name, code and subtotal, so any change in what the sale detail reads for
    // the archived product breaks the equality below.
    auto lignes = [&] {
        std::vector<std::string> l;
        for (const auto& li : sales::detail_vente(vente).lignes)
            l.push_back(li.nom + " " + li.sku + " " + std::to_string(li.sous_total));
        return l;
    };
    // These are snapshots taken before archiving. Every figure after it is compared with them, not
    // with constants, except the 28 000.
    const auto avant_lignes = lignes();
    const auto avant_jour = sales::ventes_du_jour();
    const auto avant_marge = reports::marge_periode("2026-05-10", "2026-05-10");
    const auto avant_rapport = reports::rapport_journee("2026-05-10");

    // Coque has been sold, so deleting it archives it. A product that was never sold is deleted
    // outright, as test_categories shows.
    EXPECT_EQ(models::supprimer_produit(coque), models::Suppression::archive);

    EXPECT_EQ(lignes(), avant_lignes);
    // This guards the comparison above against two empty lists that would compare equal.
    ASSERT_EQ(avant_lignes.size(), 2u);
    const auto jour = sales::ventes_du_jour();
    EXPECT_EQ(jour.nombre, avant_jour.nombre);
    EXPECT_EQ(jour.chiffre_affaires, 28000);
    const auto marge = reports::marge_periode("2026-05-10", "2026-05-10");
    EXPECT_EQ(marge.ca, avant_marge.ca);
    EXPECT_EQ(marge.benefice, avant_marge.benefice);
    // The margin's turnover for the day equals the one sale's stored total, so the lines and the
    // header still agree.
    EXPECT_EQ(marge.ca, sales::detail_vente(vente).vente->total);  // lines and total agree
    const auto rapport = reports::rapport_journee("2026-05-10");
    EXPECT_EQ(rapport.ca_total, avant_rapport.ca_total);
    EXPECT_EQ(rapport.top_articles.size(), avant_rapport.top_articles.size());

    // Out of the till until it is restored.
    EXPECT_FALSE(models::produit_par_code("ACC-0001"));
    // The product is restored, and ACC-0001 finds Coque again. This shows it is Coque's code.
    models::restaurer_produit(coque);
    EXPECT_EQ(models::produit_par_code("ACC-0001")->id, coque);
}

TEST_F(Historique, LeCodeImprimeSurLEtiquetteRetrouveLeProduit) {
    // A 12-digit maker code is printed as EAN-13 with its computed check digit,
    // 0360002914522, which a reader takes for the UPC-A 360002914522.
    auto [id, sku] =
        models::creer_produit("Chargeur", 2, "", "", 0, 6000, 0, std::nullopt, "", "036000291452");
    // The label image is rendered and then decoded again. Each result is "FORMAT:digits".
    const auto lus = test::decoder_codes(qr_generator::generer_code_barres(sku, "036000291452"));
    ASSERT_EQ(lus.size(), 1u);
    // The format prefix is dropped, which leaves "360002914522", the 12 digits a scanner would
    // send.
    const std::string lu = lus[0].substr(lus[0].find(':') + 1);
    EXPECT_EQ(lus[0], "UPC-A:360002914522");
    // The search must accept the UPC-A reading, without the leading zero. nombre counts the
    // products carrying that code, here exactly one.
    auto trouve = models::chercher_code(lu);
    ASSERT_TRUE(trouve);
    EXPECT_EQ(trouve->produit.id, id);
    EXPECT_EQ(trouve->nombre, 1);
    EXPECT_EQ(models::produit_par_code("0360002914522")->id, id);  // read as EAN-13
}

}  // namespace

namespace {

TEST_F(Historique, LesQuestionsDuCatalogue) {
    // A product created with only a name has never been sold, so the question is the plain one.
    const auto neuf = *models::produit_par_id(models::creer_produit("Stylet").first);
    EXPECT_EQ(catalogue::question_suppression(neuf), "Supprimer ce produit ?");
    EXPECT_EQ(catalogue::question_suppression(*models::produit_par_id(coque)),
              "« Coque » a déjà été vendu : il sera archivé et restera dans l'historique des "
              "ventes. Continuer ?");

    // This differs from the valid 4006381333931 only in its last digit. The surrounding spaces are
    // gone from the quoted code.
    EXPECT_EQ(catalogue::question_code(" 4006381333932 "),
              "Le code-barres « 4006381333932 » n'est pas un code EAN valide (chiffre de "
              "contrôle). L'enregistrer quand même ?");
    // This is the 8-digit form: 96385074 is valid, so 96385075 fails only on its check digit.
    EXPECT_EQ(catalogue::question_code("96385075"),
              "Le code-barres « 96385075 » n'est pas un code EAN valide (chiffre de "
              "contrôle). L'enregistrer quand même ?");
    // There is no question for valid EAN-13, EAN-8 or 12-digit codes, for codes that are not
    // numeric, or for an empty code.
    for (const char* bon : {"4006381333931", "96385074", "036000291452", "ABC-1", ""})
        EXPECT_FALSE(catalogue::question_code(bon)) << bon;

    // CodeTrouve pairs the product that was taken with the number of products sharing the code.
    // The notice appears only when that number is above one.
    models::CodeTrouve trouve{*models::produit_par_id(cable), 2};
    EXPECT_EQ(catalogue::avis_doublons(trouve),
              "2 produits portent ce code : « Câble » (ACC-0002) a été pris.");
    trouve.nombre = 1;
    EXPECT_FALSE(catalogue::avis_doublons(trouve));
}

}  // namespace

namespace {

// The products screen marks a row by the same rule as the reports' list of alerts.
class Alertes : public test::AvecBase {};

// Each case gives a stock, a threshold and whether it must alert. A product alerts when its stock
// is at or below its threshold, and a threshold of 0 with stock 0 still alerts.
TEST_F(Alertes, LaRegleDeLEcranEstCelleDeLaListe) {
    struct Cas {
        const char* nom;
        std::int64_t stock, seuil;
        bool alerte;
    };
    const std::vector<Cas> cas = {{"Épuisé", 0, 5, true},
                                  {"Au seuil", 5, 5, true},
                                  {"Au-dessus", 6, 5, false},
                                  {"Sans seuil", 0, 0, true}};
    // The eighth argument is the alert threshold.
    for (const Cas& c : cas)
        models::creer_produit(c.nom, std::nullopt, "", "", 100, 200, c.stock, c.seuil);
    std::vector<std::string> liste;
    for (const auto& p : models::produits_en_alerte())
        liste.push_back(p.nom);
    for (const Cas& c : cas) {
        // The search by name returns the screen's row. at(0) throws if the product is not listed.
        const auto p = catalogue::lister_produits(c.nom).at(0);
        EXPECT_EQ(catalogue::en_alerte(p), c.alerte) << c.nom;
        // An alerting product must appear exactly once in the reports' list, and a product that
        // does not alert must not appear.
        EXPECT_EQ(std::count(liste.begin(), liste.end(), c.nom), c.alerte ? 1 : 0) << c.nom;
    }
    // Archived, it is no longer stocked: no alert.
    catalogue::Produit archive = catalogue::lister_produits("Épuisé").at(0);
    // Only the local copy is marked archived. en_alerte judges the row it is given, without
    // reading the store.
    archive.archive = true;
    EXPECT_FALSE(catalogue::en_alerte(archive));
}

}  // namespace
