/*
 * Tests the products screen by driving its widgets. A fixture builds a ProductsView lazily over
 * products each test creates first. Its helpers read table rows, row backgrounds and displayed
 * names, or drive the label format dialog. The tests cover columns and alert colours, paged
 * reading with the selection kept by id, the delayed search, the product form, stock entry,
 * deletion, archiving and restoring, and label sheets. A second fixture puts a fake xdg-open on
 * PATH, so each sheet the screen opens is recorded as a call whose PDF the tests read back. Box
 * answers are primed on `boites` before the click that opens the box, and the boxes shown are read
 * back with textes().
 */
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <fstream>

#include "base/config.h"
#include "core/inventory.h"
#include "core/qr_generator.h"
#include "core/sales.h"
#include "support/espion_base.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "ui/essais_produits.h"
#include "ui/label_format_dialog.h"
#include "ui/main_window.h"
#include "ui/products_view.h"
#include "ui/progress_dialog.h"

using namespace test;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ui::LabelFormatDialog;
using ui::ProductsView;

namespace {

// The box expected when an action needs a selected row and none is selected, written as title then
// text, the form textes() reports.
const char* const SELECTION = "Sélection | Sélectionnez d'abord un produit.";

// Fixture for the screen alone. The view is built only on first use, so products created before
// that are in its first load.
class EcranProduits : public AvecCatalogue {
protected:
    // Closes any product form a test left open, then releases the dialogs before the fixture's
    // members are destroyed.
    void TearDown() override {
        if (auto* d = formulaire())
            d->close();
        liberer_dialogues();
    }

    // Builds the view once the catalogue is in place.
    ProductsView& vue() {
        // Built on first call so tests can seed the catalogue first; later products show only
        // after a reload such as on_show. The 1000×600 size and show() give the table a laid-out
        // viewport, which decides how many rows are read.
        if (!m_vue) {
            m_vue = std::make_unique<ProductsView>(nullptr);
            m_vue->resize(1000, 600);
            m_vue->show();
        }
        return *m_vue;
    }

    QTreeView* table() { return enfant<QTreeView>(&vue(), "table_produits"); }
    // The model's full row count, which includes rows not yet read: 450 products give 450 even
    // while only one page has been read.
    int nb_lignes() { return table()->model()->rowCount(); }
    void selectionner(std::int64_t id) { test::selectionner(table(), id); }
    QStringList ligne(std::int64_t id) { return rangee(table(), id); }
    // The background a row is painted with (invalid: the view's own).
    QColor fond(std::int64_t id) {
        // rang maps the product id to its current row, and column 0 carries the row's background.
        return table()
            ->model()
            ->index(rang(table(), id), 0)
            .data(Qt::BackgroundRole)
            .value<QColor>();
    }

    // Column 1 is Nom in the header order, so this lists names in display order.
    std::vector<std::string> noms_affiches() {
        std::vector<std::string> r;
        for (int i = 0; i < nb_lignes(); ++i)
            r.push_back(rangee_n(table(), i)[1].toStdString());
        return r;
    }

    // Presses a label button, then does `fn` in the format dialog it opened.
    void etiquette(const char* bouton, std::function<void(LabelFormatDialog&)> fn) {
        // The dialog is found among visible windows after the click. fn may print or cancel, which
        // closes it, so it is closed here only if still open.
        cliquer(&vue(), bouton);
        auto* d = fenetre_visible<LabelFormatDialog>();
        ASSERT_NE(d, nullptr);
        fn(*d);
        if (d->isVisible())
            d->close();
        liberer_dialogues();
    }
    // The format choice in the dialog. Segment 1 gives 1D barcodes, as the barcode tests decode;
    // untouched, the sheet carries QR codes.
    static ui::toolkit::ChoixSegmente* segment(LabelFormatDialog& d) {
        return enfant<ui::toolkit::ChoixSegmente>(&d, "segment_format");
    }

    // Owned by the fixture, so the view lives across every call to vue() within one test.
    std::unique_ptr<ProductsView> m_vue;
};

// A fake `xdg-open` alone on PATH, failing with status 3 (which nobody looks at).
class AvecOuvreur : public EcranProduits {
protected:
    // `fausses` is already built with the bin directory of `maison`, because members initialise
    // before the constructor body runs.
    AvecOuvreur() { fausses.commande("xdg-open", 3); }

    // The path given to each call, in order.
    std::vector<std::string> ouverts() {
        std::vector<std::string> r;
        for (const auto& appel : fausses.appels("xdg-open")) {
            EXPECT_THAT(appel, SizeIs(1));
            r.push_back(appel.empty() ? "" : appel[0]);
        }
        return r;
    }

    // Words of a label sheet, every page.
    static std::vector<std::string> mots(const std::string& pdf) {
        std::vector<std::string> r;
        for (const auto& page : lire_pdf(pdf))
            for (const auto& m : page.mots)
                r.push_back(m.texte);
        return r;
    }

    // The sheet of every product is made on its own thread: waits for its progress window
    // to go.
    void attendre_planche() {
        // Polls until no ProgressDialog is a child of the view, giving up after 20 seconds.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !vue().findChild<ui::ProgressDialog*>(); }, 20000));
    }

    // Built after the base class, so `maison` already exists when its path is taken.
    FaussesCommandes fausses{maison.chemin() / "bin"};
};

}  // namespace

// produit takes name, quantity, alert threshold and then brand; the row below shows 5 and 5 in
// Stock and Seuil.
TEST_F(EcranProduits, TableauColonnesEtSurbrillanceDAlerte) {
    auto seuil_atteint = produit("Coque A", 5, 5, "Acme");
    auto au_dessus = produit("Coque B", 6, 5);
    // Stock 0 against threshold 0 still counts as reaching the threshold.
    auto zero_zero = produit("Coque C", 0, 0);
    auto negatif = produit("Coque D", 0, 0);  // the store holds no stock below zero
    // Sets purchase and sale prices on every product; only `au_dessus` then gets a wholesale
    // price, so the other rows show an empty Gros.
    db::db_cursor([](db::Curseur& cur) {
        cur.executer("UPDATE products SET prix_achat = 1234.5, prix_vente = 12500");
    });
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("UPDATE products SET prix_gros = 11000 WHERE id = ?", au_dessus);
    });

    vue();
    EXPECT_EQ(nb_lignes(), 4);
    EXPECT_EQ(ligne(seuil_atteint),
              QStringList({"ACC-0001", "Coque A", "", "Acme", "",
                           config::format_nombre(1234.5).c_str(), "12 500", "", "5", "5"}));
    // The wholesale price where the product has one.
    EXPECT_EQ(ligne(au_dessus).at(ui::ModeleProduits::Gros), "11 000");
    // Alert colour when stock is at or under the threshold: 5≤5 and 0≤0 are coloured, while 6>5
    // keeps the view's own background.
    const QColor alerte("#5c2b2b");
    EXPECT_EQ(fond(seuil_atteint), alerte);
    EXPECT_FALSE(fond(au_dessus).isValid());
    EXPECT_EQ(fond(zero_zero), alerte);
    EXPECT_EQ(fond(negatif), alerte);

    EXPECT_EQ(entetes(table()), QStringList({"SKU", "Nom", "Catégorie", "Marque", "Compatible",
                                             "Achat", "Vente", "Gros", "Stock", "Seuil"}));
    // Amounts right-aligned; a text cut by a narrow column shows whole in its tooltip.
    auto* m = table()->model();
    // The mask drops any vertical flag, so only the horizontal alignment is compared.
    auto alignement = [&](int c) {
        return m->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    // Columns 5 and 6 are Achat and Vente; column 1, the name, stays left-aligned.
    EXPECT_EQ(alignement(5), Qt::AlignRight);
    EXPECT_EQ(alignement(6), Qt::AlignRight);
    EXPECT_EQ(alignement(1), Qt::AlignLeft);
    EXPECT_EQ(m->index(0, 1).data(Qt::ToolTipRole).toString(), "Coque A");
}

// Zero-padded names make name order equal creation order, so product i sits at row i.
TEST_F(EcranProduits, GrandCatalogueLuParPagesSelectionGardeeParId) {
    std::vector<std::int64_t> id;
    char nom[32];
    for (int i = 0; i < 450; ++i) {
        std::snprintf(nom, sizeof nom, "Produit %03d", i);
        id.push_back(produit(nom, 10));
    }
    vue();
    QApplication::processEvents();
    auto* m = dynamic_cast<ui::ModeleProduits*>(table()->model());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nb_lignes(), 450);
    // `lectures` counts the model's reads; one read covers the visible page.
    EXPECT_EQ(m->lectures(), 1);  // only the page on screen

    // Selecting and scrolling to row 300 reads at most two more pages.
    table()->setCurrentIndex(m->index(300, 0));
    table()->scrollTo(m->index(300, 0));
    QApplication::processEvents();
    const auto avant = m->lectures();
    EXPECT_LE(avant, 3);

    // A product sorted before it: the reload finds its new row without reading the rows
    // between (the count, then its own rank).
    produit("Produit 000a", 10);
    int remises = 0, autres = 0;
    // Counts a whole reset apart from row-level signals, so the check can tell a reset from
    // incremental edits.
    QObject::connect(m, &QAbstractItemModel::modelReset, [&] { ++remises; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, [&] { ++autres; });
    QObject::connect(m, &QAbstractItemModel::dataChanged, [&] { ++autres; });
    vue().on_show();
    EXPECT_EQ(remises, 1);  // one reset, nothing row by row
    EXPECT_EQ(autres, 0);
    ASSERT_EQ(nb_lignes(), 451);
    EXPECT_EQ(table()->currentIndex().row(), 301);
    EXPECT_EQ(enfant<ui::toolkit::VueTable>(&vue(), "table_produits")->ids_selectionnes(),
              std::vector<std::int64_t>({id[300]}));
    QApplication::processEvents();
    EXPECT_LE(m->lectures(), 3);
    EXPECT_EQ(rangee_n(table(), 301)[1], "Produit 300");
}

// Each reload reads the count and the rows it shows in one scope, the selected product
// kept; blanks typed around the search change nothing and read nothing.
TEST_F(EcranProduits, UneLectureParRechargementRienPourDesBlancs) {
    std::vector<std::int64_t> id;
    char nom[32];
    for (int i = 0; i < 450; ++i) {
        std::snprintf(nom, sizeof nom, i % 2 ? "Coque %03d" : "Câble %03d", i);
        id.push_back(produit(nom, 10));
    }
    ProductsView& v = vue();
    QApplication::processEvents();
    auto* m = dynamic_cast<ui::ModeleProduits*>(table()->model());
    ASSERT_NE(m, nullptr);
    // "Câble 300", after the 225 cases: row 375, then row 150 among the cables.
    table()->setCurrentIndex(m->index(375, 0));
    table()->scrollTo(m->index(375, 0));
    QApplication::processEvents();
    auto* vue_table = enfant<ui::toolkit::VueTable>(&v, "table_produits");
    ASSERT_EQ(vue_table->id_selectionne(), id[300]);

    // The spy counts database scopes opened from here on.
    test::EspionBase espion;
    auto* recherche = v.findChild<QLineEdit*>("entree_recherche");
    // "cable" matches "Câble" because accents are folded; 225 cables remain.
    taper(recherche, "cable");
    declencher_minuteries(&v);
    EXPECT_EQ(nb_lignes(), 225);
    EXPECT_EQ(vue_table->id_selectionne(), id[300]);
    EXPECT_EQ(table()->currentIndex().row(), 150);
    EXPECT_EQ(espion.scopes(), 1);
    EXPECT_EQ(rangee_n(table(), 150)[1], "Câble 300");
    // A repaint draws from rows already held, so the scope count stays at one.
    table()->viewport()->repaint();  // painted from the rows read
    EXPECT_EQ(espion.scopes(), 1);

    // taper appends, so the text becomes "cable  ", which trims to the same search and triggers no
    // reload.
    taper(recherche, "  ");
    declencher_minuteries(&v);
    EXPECT_EQ(espion.scopes(), 1);
    EXPECT_EQ(nb_lignes(), 225);
    EXPECT_TRUE(boites.affichees().empty());
}

// Narrower than its designed columns, the table keeps the prices of seven digits and the
// SKU whole, sized without reading a row; the long name gives way, whole in its tooltip.
TEST_F(EcranProduits, FenetreEtroitePrixEntiersSansLireLesLignes) {
    // A name long enough to be cut by any column that fits the narrowed window.
    const std::string long_nom =
        "Coque silicone renforcée antichoc transparente pour Galaxy A54 5G avec cordon";
    auto p = produit(long_nom, 10);
    // Seven-digit prices, the widest these columns must show whole.
    db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "UPDATE products SET prix_achat = 1234567, prix_vente = 9876543,"
            " prix_gros = 8765432");
    });
    // 760 px is narrower than the designed column widths.
    vue().resize(760, 500);
    QApplication::processEvents();
    auto* t = table();
    int somme = 0;
    // Total section width must fit the viewport, so no horizontal scroll is needed.
    for (int c = 0; c < t->model()->columnCount(); ++c)
        somme += t->header()->sectionSize(c);
    EXPECT_LE(somme, t->viewport()->width());
    const QFontMetrics fm(t->font());
    for (auto [colonne, texte] : {std::pair{ui::ModeleProduits::Achat, "1 234 567"},
                                  {ui::ModeleProduits::Vente, "9 876 543"},
                                  {ui::ModeleProduits::Gros, "8 765 432"},
                                  {ui::ModeleProduits::Sku, "ACC-0001"}}) {
        EXPECT_EQ(ligne(p).at(colonne), texte);
        // Each kept column is strictly wider than its text's advance in the table font, so nothing
        // is elided.
        EXPECT_GT(t->header()->sectionSize(colonne), fm.horizontalAdvance(texte)) << texte;
    }
    EXPECT_LT(t->header()->sectionSize(ui::ModeleProduits::Nom),
              fm.horizontalAdvance(QString::fromStdString(long_nom)));
    EXPECT_EQ(t->model()->index(0, ui::ModeleProduits::Nom).data(Qt::ToolTipRole).toString(),
              QString::fromStdString(long_nom));
}

// Brands "Samsung" match "sam" on two of the three products.
TEST_F(EcranProduits, RechercheUneFoisLaFrappeEnPause) {
    produit("Coque silicone", 10, 5, "Samsung");
    produit("Câble USB-C", 10, 5, "Anker");
    produit("Chargeur rapide", 10, 5, "Samsung");
    ProductsView& v = vue();
    auto* recherche = v.findChild<QLineEdit*>("entree_recherche");
    ASSERT_NE(recherche, nullptr);
    EXPECT_EQ(recherche->placeholderText(), "Rechercher (nom, SKU, marque, modèle)…");

    // Each key restarts the wait; the table changes only once it runs out.
    taper(recherche, "sam");
    // Before the timer fires, the table still shows all three.
    EXPECT_THAT(noms_affiches(), SizeIs(3));
    EXPECT_THAT(minuteries(&v), ElementsAre(ProductsView::DELAI_RECHERCHE_MS));
    declencher_minuteries(&v);
    // Matches come in name order: "Chargeur" before "Coque".
    EXPECT_THAT(noms_affiches(), ElementsAre("Chargeur rapide", "Coque silicone"));
    EXPECT_THAT(minuteries(&v), IsEmpty());
    taper(recherche, "s");  // "sams"
    declencher_minuteries(&v);
    EXPECT_THAT(noms_affiches(), ElementsAre("Chargeur rapide", "Coque silicone"));
    // Selecting all and deleting empties the field, so the full list returns.
    QTest::keyClick(recherche, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(recherche, Qt::Key_Backspace);
    declencher_minuteries(&v);
    EXPECT_THAT(noms_affiches(), SizeIs(3));
    // SKUs follow creation order, so the second product is ACC-0002.
    taper(recherche, " acc-0002 ");  // blanks trimmed; SKU found whatever the case of A-Z
    declencher_minuteries(&v);
    EXPECT_THAT(noms_affiches(), ElementsAre("Câble USB-C"));
    // Accents and case folded as French is typed.
    recherche->setText("CABLE");
    declencher_minuteries(&v);
    EXPECT_THAT(noms_affiches(), ElementsAre("Câble USB-C"));

    // Another way in: on_show reloads what changed behind the screen, waiting for nothing.
    produit("Câble lightning", 10);
    recherche->setText("câble usb");
    // The wait started by setText is gone after on_show, which reloads at once.
    v.on_show();
    EXPECT_THAT(noms_affiches(), ElementsAre("Câble USB-C"));
    EXPECT_THAT(minuteries(&v), IsEmpty());
    recherche->clear();
    v.on_show();
    EXPECT_THAT(noms_affiches(), SizeIs(4));
}

// An empty catalogue: the form is the only way a row appears.
TEST_F(EcranProduits, NouveauProduitParLeFormulaireRechargeLaTable) {
    ProductsView& v = vue();
    EXPECT_EQ(nb_lignes(), 0);
    cliquer(&v, "bouton_nouveau");
    auto* d = formulaire();
    ASSERT_NE(d, nullptr);
    // The form is parented to the view.
    EXPECT_EQ(d->parentWidget(), &v);
    remplir(d, "nom", "Écouteurs filaires");
    remplir(d, "quantite", "2");
    cliquer(d, "bouton_enregistrer");
    // Saving reports the new SKU in a box; it is the first product, so ACC-0001.
    EXPECT_THAT(textes(), ElementsAre(HasSubstr("SKU : ACC-0001")));
    ASSERT_EQ(nb_lignes(), 1);
    EXPECT_EQ(rangee_n(table(), 0)[ui::ModeleProduits::Stock], "2");
}

TEST_F(EcranProduits, ModifierParBoutonOuDoubleClic) {
    auto id = produit("Verre trempé", 3);
    ProductsView& v = vue();

    // Without a selection, the SELECTION box is shown and no form opens.
    cliquer(&v, "bouton_modifier");
    EXPECT_THAT(textes(), ElementsAre(SELECTION));
    EXPECT_EQ(formulaire(), nullptr);

    selectionner(id);
    cliquer(&v, "bouton_modifier");
    ASSERT_NE(formulaire(), nullptr);
    EXPECT_EQ(formulaire()->windowTitle(), "Modifier le produit");
    remplir(formulaire(), "seuil_alerte", "2");
    cliquer(formulaire(), "bouton_enregistrer");
    EXPECT_FALSE(fond(id).isValid());  // reloaded: 3 > 2
    liberer_dialogues();

    // Centre of the name cell of row 0, the only product.
    QRect r = table()->visualRect(table()->model()->index(0, 1));
    // A real double click: its first press selects the row (QTest sends no press here).
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_NE(formulaire(), nullptr);
    EXPECT_EQ(champ(formulaire(), "nom")->text(), "Verre trempé");
    // Cancelling leaves the form without saving, so the next open starts fresh.
    cliquer(formulaire(), "bouton_annuler");
    liberer_dialogues();

    // Enter on the selected row opens it too.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_NE(formulaire(), nullptr);
    EXPECT_EQ(champ(formulaire(), "nom")->text(), "Verre trempé");
}

// Two products, so later checks can confirm the entry touched only the selected one.
TEST_F(EcranProduits, EntreeDeStock) {
    auto id = produit("Batterie externe", 2);
    auto autre = produit("Adaptateur", 9);
    ProductsView& v = vue();

    cliquer(&v, "bouton_entree_stock");
    EXPECT_THAT(textes(), ElementsAre(SELECTION));

    selectionner(id);
    // The answer is primed before the click; blanks around the number are accepted.
    boites.repondre_saisie(QString(" 5 "));
    cliquer(&v, "bouton_entree_stock");
    auto montrees = boites.relever();
    ASSERT_THAT(montrees, SizeIs(1));
    EXPECT_EQ(montrees[0].genre, ui::toolkit::boites::Genre::saisie);
    EXPECT_EQ(montrees[0].titre, "Entrée de stock");
    EXPECT_EQ(montrees[0].texte, "Quantité à ajouter :");
    // Stock 2 plus 5 gives 7, shown after the reload.
    EXPECT_EQ(ligne(id)[ui::ModeleProduits::Stock], "7");
    // Two movements: the new entry listed first, ahead of the one already there.
    auto mvts = inventory::historique_mouvements(id);
    ASSERT_THAT(mvts, SizeIs(2));
    EXPECT_EQ(mvts[0].type, "entree");
    EXPECT_EQ(mvts[0].quantite, 5);
    EXPECT_EQ(mvts[0].motif, "Réapprovisionnement");

    // Refusals and cancels change nothing.
    struct Cas {
        std::optional<QString> saisie;
        std::vector<std::string> boites;
    };
    const Cas cas[] = {
        {QString("0"), {"Erreur | Quantité : valeur hors limites (1 à 1 000 000)."}},
        {QString("-4"), {"Erreur | Quantité : valeur hors limites (1 à 1 000 000)."}},
        {QString("1 000 001"), {"Erreur | Quantité : valeur hors limites (1 à 1 000 000)."}},
        {QString("douze"), {"Erreur | Quantité : nombre entier attendu."}},
        {QString("2.5"), {"Erreur | Quantité : nombre entier attendu."}},
        {QString(""), {}},
        {QString("  "), {}},
        {std::nullopt, {}},
    };
    for (const Cas& c : cas) {
        selectionner(id);
        boites.repondre_saisie(c.saisie);
        cliquer(&v, "bouton_entree_stock");
        auto b = textes();
        ASSERT_FALSE(b.empty());
        // The first box is always the input box itself.
        b.erase(b.begin());  // the input dialog itself
        EXPECT_EQ(b, c.boites) << (c.saisie ? c.saisie->toStdString() : "annulé");
    }
    // Stock, movement count and the other product are unchanged after every refusal.
    EXPECT_EQ(models::produit_par_id(id)->quantite, 7);
    EXPECT_EQ(nb_mouvements(id), 2);
    EXPECT_EQ(models::produit_par_id(autre)->quantite, 9);
}

// Unsold products are deleted outright after a yes.
TEST_F(EcranProduits, SuppressionConfirmee) {
    auto garde = produit("Housse cuir", 4);
    auto id = produit("Stylet", 4);
    ProductsView& v = vue();

    cliquer(&v, "bouton_supprimer");
    EXPECT_THAT(textes(), ElementsAre(SELECTION));

    selectionner(id);
    // A "no" keeps the product and both rows.
    boites.repondre_oui_non(false);
    cliquer(&v, "bouton_supprimer");
    EXPECT_THAT(textes(), ElementsAre("Confirmer | Supprimer ce produit ?"));
    EXPECT_TRUE(models::produit_par_id(id));
    EXPECT_EQ(nb_lignes(), 2);

    boites.repondre_oui_non(true);
    cliquer(&v, "bouton_supprimer");
    EXPECT_THAT(textes(), ElementsAre("Confirmer | Supprimer ce produit ?"));
    EXPECT_FALSE(models::produit_par_id(id));
    // The deleted product's movements go with it.
    EXPECT_EQ(nb_mouvements(id), 0);
    EXPECT_THAT(ids(table()), ElementsAre(garde));
}

// Items are given as product, quantity and price; the sale id comes back with the total.
TEST_F(EcranProduits, ProduitVenduArchiveSurConfirmationNonParDefaut) {
    auto vendu = produit("Housse cuir", 4);
    auto [vente, total] = sales::finaliser_vente({{vendu, 1, 2500}}, "Espèces", "");
    ProductsView& v = vue();
    selectionner(vendu);

    const std::string question =
        "« Housse cuir » a déjà été vendu : il sera archivé et "
        "restera dans l'historique des ventes. Continuer ?";
    // First "no" and then "yes", each time the same question with "no" as the default button.
    for (bool reponse : {false, true}) {
        boites.repondre_oui_non(reponse);
        cliquer(&v, "bouton_supprimer");
        auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].texte.toStdString(), question);
        EXPECT_TRUE(b[0].non_par_defaut);  // Enter keeps the product
    }
    // Gone from the catalogue, kept whole in its sale.
    ASSERT_TRUE(models::produit_par_id(vendu));
    // Archived rather than deleted, so it leaves the active list while its sale line stays.
    EXPECT_TRUE(models::produit_par_id(vendu)->archive);
    EXPECT_EQ(nb_lignes(), 0);
    EXPECT_EQ(db::db_cursor([&](db::Curseur& cur) {
                  return cur.scalaire<std::int64_t>(
                      "SELECT COUNT(*) FROM sale_items WHERE sale_id = ? AND product_id = ?", vente,
                      vendu);
              }),
              1);
}

TEST_F(EcranProduits, ArchivesMontresPuisRestaures) {
    const std::string code = "4006381333931";
    // The fifth argument is the maker's barcode, later claimed by another product.
    auto vendu = produit("Housse cuir", 4, 5, "", code);
    auto actif = produit("Stylet", 4);
    sales::finaliser_vente({{vendu, 1, 2500}}, "Espèces", "");
    // Deleting a sold product archives it.
    models::supprimer_produit(vendu);  // archived: it was sold
    ProductsView& v = vue();
    auto* filtre = enfant<ui::toolkit::ChoixSegmente>(&v, "filtre_archives");
    // isVisibleTo checks visibility relative to the view, whatever the window's own state.
    auto visible = [&](const char* nom) { return enfant<QPushButton>(&v, nom)->isVisibleTo(&v); };

    EXPECT_THAT(ids(table()), ElementsAre(actif));
    EXPECT_TRUE(visible("bouton_modifier"));
    EXPECT_FALSE(visible("bouton_restaurer"));

    // Keyboard: the second segment takes the archived products and swaps the actions.
    filtre->segment(1)->setFocus();
    QTest::keyClick(filtre->segment(1), Qt::Key_Space);
    EXPECT_EQ(filtre->currentText(), "Archivés");
    EXPECT_THAT(ids(table()), ElementsAre(vendu));
    EXPECT_EQ(ligne(vendu)[1], "Housse cuir");
    EXPECT_FALSE(fond(vendu).isValid());  // 3 left under a threshold of 5: no longer stocked
    for (const char* b :
         {"bouton_modifier", "bouton_entree_stock", "bouton_etiquette", "bouton_supprimer"})
        EXPECT_FALSE(visible(b)) << b;
    EXPECT_TRUE(visible("bouton_restaurer"));
    // Enter on an archived row opens no form.
    selectionner(vendu);
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(formulaire(), nullptr);

    // The search applies among the archived too.
    auto* recherche = enfant<QLineEdit>(&v, "entree_recherche");
    // "stylet" matches only the active product, so the archived list is empty.
    recherche->setText("stylet");
    declencher_minuteries(&v);
    EXPECT_THAT(ids(table()), IsEmpty());
    // With no row, restoring asks for a selection first.
    cliquer(&v, "bouton_restaurer");
    EXPECT_THAT(textes(), ElementsAre(SELECTION));
    // Case is folded in the search, so "HOUSSE" matches "Housse cuir".
    recherche->setText("HOUSSE");
    declencher_minuteries(&v);
    EXPECT_THAT(ids(table()), ElementsAre(vendu));

    // Its maker code went to a new product meanwhile: core's refusal, nothing changed.
    auto nouveau = produit("Housse neuve", 1, 5, "", code);
    selectionner(vendu);
    cliquer(&v, "bouton_restaurer");
    EXPECT_THAT(textes(), ElementsAre("Restauration impossible | Le code-barres « " + code +
                                      " » est déjà utilisé par « Housse neuve » (ACC-0003)."));
    EXPECT_TRUE(models::produit_par_id(vendu)->archive);
    EXPECT_THAT(ids(table()), ElementsAre(vendu));

    // Freeing the code lets the restore go through.
    models::modifier_produit(nouveau, {{"code_barres", std::string("4006381333948")}});
    selectionner(vendu);
    cliquer(&v, "bouton_restaurer");
    EXPECT_THAT(textes(), IsEmpty());
    EXPECT_FALSE(models::produit_par_id(vendu)->archive);
    // Restored products leave the archived list.
    EXPECT_THAT(ids(table()), IsEmpty());

    // Back on the active list with no search, rows come in name order.
    filtre->segment(0)->click();
    recherche->clear();
    declencher_minuteries(&v);
    EXPECT_THAT(ids(table()), ElementsAre(vendu, nouveau, actif));
    EXPECT_TRUE(visible("bouton_modifier"));
    EXPECT_FALSE(visible("bouton_restaurer"));
}

TEST_F(AvecOuvreur, EtiquettesQrDUnProduitAvecCopies) {
    auto id = produit("Coque silicone", 4);
    ProductsView& v = vue();

    // No selection: the SELECTION box, and no dialog.
    cliquer(&v, "bouton_etiquette");
    EXPECT_THAT(textes(), ElementsAre(SELECTION));

    selectionner(id);
    etiquette("bouton_etiquette", [](LabelFormatDialog& d) {
        remplir(&d, "entree_copies", "3");
        cliquer(&d, "bouton_imprimer");
    });
    EXPECT_THAT(textes(), IsEmpty());  // the viewer's exit status is not looked at
    auto ouverts1 = ouverts();
    ASSERT_THAT(ouverts1, SizeIs(1));
    EXPECT_EQ(fs::path(ouverts1[0]).parent_path(), config::EXPORTS_DIR);
    auto m = mots(ouverts1[0]);
    // Three copies place the SKU three times on the sheet.
    EXPECT_EQ(std::count(m.begin(), m.end(), "ACC-0001"), 3);

    // The missing QR picture was made and stored; a second sheet reuses it.
    auto qr = models::produit_par_id(id)->qr_path;
    ASSERT_TRUE(qr);
    EXPECT_THAT(decoder_codes(*qr), ElementsAre("QR-Code:ACC-0001"));
    // Appending a marker shows whether the file is reused or written again.
    std::ofstream(*qr, std::ios::app) << "marque";  // a reused file keeps this tail
    etiquette("bouton_etiquette", [](LabelFormatDialog& d) { cliquer(&d, "bouton_imprimer"); });
    EXPECT_THAT(lire_fichier(*qr), ::testing::EndsWith("marque"));

    // Deleted behind our back: made again.
    fs::remove(*qr);
    etiquette("bouton_etiquette", [](LabelFormatDialog& d) { cliquer(&d, "bouton_imprimer"); });
    EXPECT_TRUE(fs::exists(*qr));
    EXPECT_EQ(models::produit_par_id(id)->qr_path, qr);
    // Three sheets printed so far, each opened once.
    EXPECT_THAT(ouverts(), SizeIs(3));

    // Cancelled: nothing opened.
    etiquette("bouton_etiquette", [](LabelFormatDialog& d) { cliquer(&d, "bouton_annuler"); });
    EXPECT_THAT(ouverts(), SizeIs(3));
}

// Barcode pictures are named by SKU under BARCODE_DIR and made on every print.
TEST_F(AvecOuvreur, EtiquettesCodeBarresToujoursRefaites) {
    auto id = produit("Chargeur rapide", 4, 5, "", "4006381333931");
    vue();
    selectionner(id);
    auto code_barres = [&] {
        etiquette("bouton_etiquette", [](LabelFormatDialog& d) {
            segment(d)->segment(1)->click();
            cliquer(&d, "bouton_imprimer");
        });
    };
    code_barres();
    fs::path image = config::BARCODE_DIR / "ACC-0001.png";
    // With a maker's code, the picture encodes it as EAN-13.
    EXPECT_THAT(decoder_codes(image), ElementsAre("EAN-13:4006381333931"));
    ASSERT_THAT(ouverts(), SizeIs(1));
    EXPECT_THAT(mots(ouverts()[0]), Contains("Chargeur"));

    // A changed maker's code shows on the next sheet: the picture is made afresh.
    models::modifier_produit(id, {{"code_barres", db::Valeur()}});
    code_barres();
    EXPECT_THAT(decoder_codes(image), ElementsAre("CODE-128:ACC-0001"));
    // Barcode pictures are not recorded on the product.
    EXPECT_EQ(models::produit_par_id(id)->qr_path, std::nullopt);  // nothing stored
}

TEST_F(AvecOuvreur, ToutesLesEtiquettesIgnorentLaRecherche) {
    ProductsView& v = vue();
    cliquer(&v, "bouton_toutes_etiquettes");
    // Empty catalogue: said so, and no format dialog (none would be answered here).
    EXPECT_THAT(textes(), ElementsAre("Vide | Aucun produit à imprimer."));

    produit("Coque silicone", 4);
    produit("Câble USB-C", 4);
    produit("Stylet", 4);
    // The search leaves one row visible, yet the sheet takes the whole catalogue.
    taper(enfant<QLineEdit>(&v, "entree_recherche"), "stylet");
    declencher_minuteries(&v);
    EXPECT_EQ(nb_lignes(), 1);
    etiquette("bouton_toutes_etiquettes", [](LabelFormatDialog& d) {
        // The whole-catalogue dialog has no copies field: one label per product.
        EXPECT_EQ(champ(&d, "entree_copies"), nullptr);
        cliquer(&d, "bouton_imprimer");
    });
    // The sheet is built on a thread behind a modal progress window titled "Étiquettes".
    auto* progression = v.findChild<ui::ProgressDialog*>();
    ASSERT_NE(progression, nullptr);
    EXPECT_TRUE(progression->isModal());
    EXPECT_EQ(progression->windowTitle(), "Étiquettes");
    attendre_planche();
    EXPECT_THAT(textes(), IsEmpty());
    ASSERT_THAT(ouverts(), SizeIs(1));
    auto m = mots(ouverts()[0]);
    // Each of the three SKUs appears exactly once, including the two filtered out of the table.
    for (const char* sku : {"ACC-0001", "ACC-0002", "ACC-0003"})
        EXPECT_EQ(std::count(m.begin(), m.end(), sku), 1) << sku;
    // Printing the whole catalogue also leaves a stored QR file for every product.
    for (const auto& p : models::lister_produits())
        EXPECT_TRUE(p.qr_path && fs::exists(*p.qr_path)) << p.sku;
}

TEST_F(AvecOuvreur, ToutesLesEtiquettesAnnuleesSansFichier) {
    for (const char* nom : {"Coque silicone", "Câble USB-C", "Stylet"})
        produit(nom, 4);
    ProductsView& v = vue();
    // Cancels by the button first, then by Escape; each pass must leave nothing behind.
    for (bool echap : {false, true}) {
        SCOPED_TRACE(echap);
        etiquette("bouton_toutes_etiquettes",
                  [](LabelFormatDialog& d) { cliquer(&d, "bouton_imprimer"); });
        auto* d = v.findChild<ui::ProgressDialog*>();
        ASSERT_NE(d, nullptr);
        if (echap)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            cliquer(d, "bouton_annuler");
        attendre_planche();
        EXPECT_THAT(textes(), IsEmpty());
        EXPECT_THAT(ouverts(), IsEmpty());
        // Only directories may remain in the exports folder: no partial sheet.
        for (const auto& e : fs::recursive_directory_iterator(config::EXPORTS_DIR))
            EXPECT_TRUE(e.is_directory()) << e.path();
    }
    // Let through, the sheet is there and opened.
    etiquette("bouton_toutes_etiquettes",
              [](LabelFormatDialog& d) { cliquer(&d, "bouton_imprimer"); });
    attendre_planche();
    ASSERT_THAT(ouverts(), SizeIs(1));
    // Three labels fit on a single page.
    EXPECT_EQ(lire_pdf(ouverts()[0]).size(), 1u);
}

TEST_F(AvecOuvreur, CodeBarresSansMoteurDeRendu) {
    auto id = produit("Câble USB-C", 4);
    // The library list is saved, then replaced by a name that fails to load, so 1D barcodes cannot
    // be rendered.
    auto bibliotheques = qr_generator::detail::BIBLIOTHEQUES_ZINT;
    qr_generator::detail::BIBLIOTHEQUES_ZINT = {"libabsente-zint.so.0"};
    vue();
    selectionner(id);
    etiquette("bouton_etiquette", [](LabelFormatDialog& d) {
        segment(d)->segment(1)->click();
        cliquer(&d, "bouton_imprimer");
    });
    etiquette("bouton_toutes_etiquettes", [](LabelFormatDialog& d) {
        segment(d)->segment(1)->click();
        cliquer(&d, "bouton_imprimer");
    });
    attendre_planche();
    // Restored only once the thread has finished, so the sheet never sees the real list midway.
    qr_generator::detail::BIBLIOTHEQUES_ZINT = bibliotheques;

    const std::string attendu = "Code-barres | Le module '" + qr_generator::detail::COMPOSANT_ZINT +
                                "' est requis pour les codes-barres 1D.";
    // The single-label and whole-catalogue paths report the same box, and nothing is opened.
    EXPECT_THAT(textes(), ElementsAre(attendu, attendu));
    EXPECT_THAT(ouverts(), IsEmpty());
}

TEST_F(EcranProduits, FichierGenereQuandRienNePeutLOuvrir) {
    {
        // The scope keeps the PATH without xdg-open only for the opening call.
        FaussesCommandes aucune(maison.chemin() / "vide");  // no xdg-open on PATH
        vue().ouvrir_fichier("/tmp/mes étiquettes.pdf");
    }
    auto b = textes();
    ASSERT_THAT(b, SizeIs(1));
    // The box gives the path, a blank line, then the failure in parentheses mentioning xdg-open.
    EXPECT_THAT(b[0], AllOf(::testing::StartsWith("Fichier généré | Fichier enregistré ici :\n"
                                                  "/tmp/mes étiquettes.pdf\n\n("),
                            HasSubstr("xdg-open"), ::testing::EndsWith(")")));
}

TEST_F(EcranProduits, SectionDesAdministrateurs) {
    produit("Coque silicone", 4);
    // Building the window for this user reads no catalogue.
    ui::MainWindow admin({1, "admin", "admin", false});
    // Logging in reads no catalogue: the products screen is built when first opened.
    EXPECT_EQ(admin.vue("produits"), nullptr);
    auto* b = enfant<QPushButton>(&admin, "section_produits");
    EXPECT_EQ(b->text(), "📦  Produits");
    b->click();
    // The first click builds the products view.
    auto* v = dynamic_cast<ProductsView*>(admin.vue("produits"));
    ASSERT_NE(v, nullptr);
    produit("Stylet", 4);
    // A second click on the section reloads, so the product added meanwhile shows.
    b->click();
    EXPECT_EQ(enfant<QTreeView>(v, "table_produits")->model()->rowCount(), 2);  // reloaded

    ui::MainWindow vendeur({2, "caissier", "vendeur", false});
    // This second user's window has no products view.
    EXPECT_EQ(vendeur.vue("produits"), nullptr);
    // The boxes shown are read without being checked.
    textes();
}
