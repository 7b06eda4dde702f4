/*
 * Exercises the stocktake screen through its widgets against a test database. The fixture fixes
 * the clock, fakes the command that opens files, and seeds three products with stocks of 10, 4 and
 * 3. It then builds the view on demand for the user given. The first test runs a whole count as
 * admin: opening, scanning with counts and maker codes, typing a quantity, filtering, then
 * validating with two queued answers. It checks the final stock, the report path and the report's
 * text. The second test shows a vendeur account, with a count already opened in the core, can only
 * scan and is recorded as the counter.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "base/config.h"
#include "base/horloge.h"
#include "core/inventaire.h"
#include "core/inventory.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/stocktake_view.h"

using namespace ui;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace tk = ui::toolkit;
using tk::boites::Genre;

namespace {

const auth::Utilisateur PATRON{1, "patron", "admin", false};
const auth::Utilisateur AWA{2, "awa", "vendeur", false};

// Members are built in declaration order, so the fake command folder exists before anything runs.
// The clock is fixed before the products are created, so their timestamps and the opening time
// shown in label_etat are all the same fixed instant.
class EcranInventaire : public test::AvecBase {
protected:
    EcranInventaire() : commandes(maison.chemin() / "bin") {
        commandes.commande("xdg-open");
        horloge::fixer("2026-06-01T19:00:00");
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1500, 3500, 10,
                                      std::nullopt, "COQ-1", "6001234567890")
                    .first;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 2500, 4,
                                      std::nullopt, "CAB-1")
                    .first;
        chargeur = models::creer_produit("Chargeur 20 W", std::nullopt, "", "", 4000, 7500, 3,
                                         std::nullopt, "CHG-1")
                       .first;
    }

    // Each call builds a fresh view, replacing any earlier one, inside a shown backdrop. It then
    // calls on_show itself, since no main window switches sections here. Every helper below
    // searches inside vue, so a test must call this first.
    StocktakeView& ouvrir(const auth::Utilisateur& u) {
        vue = std::make_unique<StocktakeView>(&fond, u);
        fond.resize(1100, 650);
        fond.show();
        vue->on_show();
        return *vue;
    }
    // Finds a child of the current view by object name. T defaults to QWidget for callers that
    // only check visibility or enablement.
    template <class T = QWidget>
    T* w(const char* nom) {
        return test::enfant<T>(vue.get(), nom);
    }
    QTreeView* table() { return w<QTreeView>("table_inventaire"); }
    // Types into the scan entry as the scanner does: the characters, then Enter.
    void scanner(const QString& code) {
        auto* e = w<QLineEdit>("entree_scan");
        test::taper(e, code);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Returns the displayed texts of the row holding this product id, in column order: SKU,
    // product, category, expected, counted, gap and gap value.
    QStringList rangee(std::int64_t id) { return test::rangee(table(), id); }

    test::FaussesCommandes commandes;
    // Product ids set by the constructor; zero until then.
    std::int64_t coque = 0, cable = 0, chargeur = 0;
    QWidget fond;
    std::unique_ptr<StocktakeView> vue;
    // Scripted box automaton. Answers queued with repondre_* are used by the next boxes in order.
    // relever returns the boxes shown since the last call and starts a new record, which is why
    // the quantity box from earlier is gone by validation.
    tk::boites::Automate boites;
};

// Coque is counted as 1 + 6 + 1 = 8 against 10 expected. That is a gap of -2, valued at its cost
// of 1500 each: -2 × 1500 = -3 000 FCFA.
TEST_F(EcranInventaire, CompterAuScannerCorrigerPuisValider) {
    ouvrir(PATRON);
    EXPECT_EQ(w<QLabel>("label_etat")->text(),
              "Aucun inventaire. Ouvrez-en un pour compter le rayon.");
    EXPECT_FALSE(w<QLineEdit>("entree_scan")->isEnabled());

    // Opening on the whole catalogue: no category ticked.
    w<QPushButton>("bouton_ouvrir")->click();
    auto* dialogue = test::fenetre_visible<StocktakeOpenDialog>();
    ASSERT_NE(dialogue, nullptr);
    test::enfant<QPushButton>(dialogue, "bouton_ouvrir_inventaire")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w<QLabel>("label_etat")->text(),
              "Inventaire #1 — Tout le catalogue — ouvert le 01/06/2026 19:00 par patron");
    EXPECT_FALSE(w<QPushButton>("bouton_ouvrir")->isEnabled());
    EXPECT_EQ(test::entetes(table()), QStringList({"SKU", "Produit", "Catégorie", "Théorique",
                                                   "Compté", "Écart", "Écart en FCFA"}));
    // Nothing counted yet: the counted column is empty, never the expected value.
    EXPECT_EQ(rangee(coque), QStringList({"COQ-1", "Coque silicone", "", "10", "", "", ""}));

    // The scanner: one unit per code, n*CODE for n, the maker's code too.
    scanner("COQ-1");
    // The n* prefix adds n units at once. This makes the count 7 before the maker's barcode adds
    // the eighth.
    scanner("6*COQ-1");
    scanner("6001234567890");
    EXPECT_EQ(rangee(coque),
              QStringList({"COQ-1", "Coque silicone", "", "10", "8", "-2", "-3 000"}));
    EXPECT_EQ(w<QLabel>("label_scan")->text(), "✔ Coque silicone — compté : 8 (écart -2)");
    EXPECT_TRUE(w<QLineEdit>("entree_scan")->text().isEmpty());
    scanner("5*CAB-1");
    // An unknown code is reported in label_scan only. The scanner keeps typing into an entry that
    // no dialog has taken focus from.
    scanner("INCONNU");
    EXPECT_EQ(w<QLabel>("label_scan")->text(), "✖ Aucun produit pour le code « INCONNU ».");
    EXPECT_TRUE(boites.affichees().empty());  // no box stops the scanner

    // A sale at the till during the count: not a loss.
    sales::finaliser_vente({{coque, 1, 3500}}, "Espèces", std::string("awa"));

    // A typed quantity replaces the count of the selected row (Enter on it).
    test::selectionner(table(), cable);
    // Enter on the selected row opens an input box, which the automaton fills with 4. This
    // replaces the 5 scanned cables, so their gap becomes 0.
    boites.repondre_saisie(QStringLiteral("4"));
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(rangee(cable), QStringList({"CAB-1", "Câble USB-C", "", "4", "4", "0", "0"}));

    // The filters.
    auto* filtre = w<QComboBox>("filtre_lignes");
    // setCurrentIndex does not emit activated, so the test emits it itself after each change.
    // Index 1 leaves only the uncounted charger; index 2 leaves only rows with a gap.
    filtre->setCurrentIndex(1);
    emit filtre->activated(1);
    EXPECT_THAT(test::ids(table()), ElementsAre(chargeur));
    filtre->setCurrentIndex(2);
    emit filtre->activated(2);
    EXPECT_THAT(test::ids(table()), ElementsAre(coque));
    // Two of three products are counted; the charger was never scanned. The -2 is the cover's gap
    // alone: the sale made during the count is not counted as missing.
    EXPECT_EQ(w<QLabel>("label_totaux")->text(),
              "Comptés : 2 / 3    Manquants : -2 (-3 000 FCFA)    Excédents : 0 (0 FCFA)");
    boites.relever();

    // Validation: the uncounted charger is left as it is (the default answer), then confirmed.
    boites.repondre_oui_non(false);
    boites.repondre_oui_non(true);
    w<QPushButton>("bouton_valider")->click();
    auto vues = boites.relever();
    ASSERT_EQ(vues.size(), 3u);
    EXPECT_EQ(vues[0].texte,
              "1 produit(s) n'ont pas été comptés.\n\nLes compter à zéro (rien en "
              "rayon) ?\nNon : leur stock reste tel quel.");
    EXPECT_TRUE(vues[0].non_par_defaut);
    EXPECT_EQ(vues[2].genre, Genre::information);
    EXPECT_THAT(vues[2].texte.toStdString(),
                HasSubstr("Inventaire #1 validé : 1 mouvement(s) de stock.\nManquants : -2 "
                          "(-3 000 FCFA)\nExcédents : 0 (0 FCFA)\nRapport : "));
    EXPECT_EQ(models::produit_par_id(coque)->quantite, 7);  // 10 - 1 sold - 2 missing
    EXPECT_EQ(models::produit_par_id(chargeur)->quantite, 3);
    EXPECT_FALSE(w<QLineEdit>("entree_scan")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("bouton_ouvrir")->isEnabled());

    // The report opened is the count's, as its reader sees it.
    const auto rapport = config::EXPORTS_DIR / "inventaire_1.pdf";
    // The report is handed to the fake opener exactly once, as a single argument: its path under
    // EXPORTS_DIR.
    EXPECT_THAT(commandes.appels("xdg-open"), ElementsAre(ElementsAre(rapport.string())));
    std::vector<std::string> lignes;
    // Flattens every line of every page of the PDF, as text extraction reads them.
    for (const auto& p : test::lire_pdf(rapport))
        for (const auto& l : p.lignes)
            lignes.push_back(l.texte);
    EXPECT_THAT(lignes, ::testing::Contains("Compté par patron"));
    EXPECT_THAT(lignes, ::testing::Contains("Manquants -2 unités, -3 000 FCFA"));
    // The charger keeps its expected 3 and shows dashes for the gap columns it never got.
    EXPECT_THAT(lignes, ::testing::Contains("CHG-1 Chargeur 20 W 3 non compté — —"));
}

TEST_F(EcranInventaire, UnVendeurCompteSansOuvrirNiValider) {
    // The count is opened through the core before the view exists, so the vendeur's view finds it
    // already open.
    inventaire::ouvrir_inventaire(PATRON);
    ouvrir(AWA);
    // For this role the open, validate and cancel buttons are hidden, not merely disabled.
    for (const char* nom : {"bouton_ouvrir", "bouton_valider", "bouton_annuler_inventaire"})
        EXPECT_FALSE(w<QPushButton>(nom)->isVisible()) << nom;
    // 2 chargers counted against 3 expected: gap -1, valued at -1 × 4000 cost.
    scanner("2*CHG-1");
    EXPECT_EQ(rangee(chargeur),
              QStringList({"CHG-1", "Chargeur 20 W", "", "3", "2", "-1", "-4 000"}));
    // Only the scanned charger's line records who counted it; the others stay empty.
    for (const auto& l : inventaire::lignes_inventaire(1))
        EXPECT_EQ(l.compte_par,
                  l.product_id == chargeur ? std::optional<std::string>("awa") : std::nullopt);
}

}  // namespace
