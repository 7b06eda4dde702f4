/*
 * Tests the product form and the label-format dialog through their widgets. FormulaireProduit
 * opens ProductDialog with or without an existing product, counts its enregistre signals and reads
 * back what the models layer stored, while shared helpers fill fields, press buttons and collect
 * shown messages as "title | text". The cases cover defaults, numbers typed the shop's way,
 * refusals that keep the form open, barcode checks, a failed QR code, an empty category list,
 * editing and keyboard-only use. The free helper choisir opens LabelFormatDialog, runs a test's
 * actions in it and returns the format and copy count it emitted, if any.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QPointer>

#include <QAbstractButton>
#include <QPointer>
#include <fstream>

#include "base/config.h"
#include "base/horloge.h"
#include "core/inventory.h"
#include "support/lecteurs.h"
#include "ui/essais_produits.h"
#include "ui/label_format_dialog.h"
#include "ui/product_dialog.h"

using namespace test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ui::LabelFormatDialog;
using ui::ProductDialog;

// --- ProductDialog -----------------------------------------------------------------

namespace {

class FormulaireProduit : public AvecCatalogue {
protected:
    // Closes a form a failed test may have left open, then frees the dialogs so none carries into
    // the next test.
    void TearDown() override {
        if (auto* d = formulaire())
            d->close();
        liberer_dialogues();
    }
    // Counts enregistre emissions, one per successful save.
    int sauvegardes = 0;
    // With a product the form edits it; std::nullopt makes a new one. The pointer returned comes
    // from formulaire(), which tests compare with nullptr to know whether the form has closed.
    ProductDialog* ouvrir(std::optional<models::Produit> p) {
        auto* d = new ProductDialog(nullptr, std::move(p));
        QObject::connect(d, &ProductDialog::enregistre, [this] { ++sauvegardes; });
        d->open();
        return formulaire();
    }
    ProductDialog* nouveau() { return ouvrir(std::nullopt); }
    static QComboBox* categorie(ProductDialog* d) { return enfant<QComboBox>(d, "categorie"); }
    // Item texts in list order, used to check the category choices.
    static QStringList choix(QComboBox* m) {
        QStringList r;
        for (int i = 0; i < m->count(); ++i)
            r << m->itemText(i);
        return r;
    }
};

}  // namespace

TEST_F(FormulaireProduit, CreationAvecStockInitialEtQr) {
    horloge::fixer("2026-03-02T10:15:00");
    ProductDialog* d = nouveau();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Nouveau produit");
    // A new form: fixed 440 by 560 size, modal, purchase price and quantity at 0, alert threshold
    // at 5.
    EXPECT_EQ(d->size(), QSize(440, 560));
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(champ(d, "prix_achat")->text(), "0");
    EXPECT_EQ(champ(d, "quantite")->text(), "0");
    EXPECT_EQ(champ(d, "seuil_alerte")->text(), "5");
    EXPECT_EQ(categorie(d)->currentText(), "Autres");  // first by name

    // Spaces round the name and the barcode are trimmed on save.
    remplir(d, "nom", "  Coque silicone A54 ");
    categorie(d)->setCurrentText("Coques");
    remplir(d, "marque", "Acme");
    remplir(d, "code_barres", " 4006381333931 ");
    config::DECIMALES = 2;  // half a unit is a price in this shop's currency
    remplir(d, "prix_achat", "1200.5");
    remplir(d, "prix_vente", "2500");
    remplir(d, "quantite", "3");
    // Guards the dialog so its deletion can be checked once the dialogs are freed.
    QPointer<ProductDialog> garde(d);
    cliquer(d, "bouton_enregistrer");

    // Creation shows one Créé message with the first SKU, ACC-0001, and a generated QR code, and
    // the save is signalled once.
    EXPECT_THAT(textes(), ElementsAre("Créé | Produit créé.\nSKU : ACC-0001\nQR code généré."));
    EXPECT_EQ(sauvegardes, 1);
    liberer_dialogues();
    EXPECT_TRUE(garde.isNull());  // closed and gone

    auto p = models::produit_par_sku("ACC-0001");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nom, "Coque silicone A54");
    EXPECT_EQ(p->categorie, "Coques");
    EXPECT_EQ(p->marque, "Acme");
    EXPECT_EQ(p->code_barres, "4006381333931");
    EXPECT_EQ(p->prix_achat, 1200.5);
    EXPECT_EQ(p->prix_vente, 2500);
    EXPECT_EQ(p->quantite, 3);
    EXPECT_EQ(p->seuil_alerte, 5);
    // A quantity of 3 at creation is recorded as one entree movement of 3 with the reason Stock
    // initial.
    auto mvts = inventory::historique_mouvements(p->id);
    ASSERT_EQ(mvts.size(), 1u);
    EXPECT_EQ(mvts[0].type, "entree");
    EXPECT_EQ(mvts[0].quantite, 3);
    EXPECT_EQ(mvts[0].motif, "Stock initial");
    ASSERT_TRUE(p->qr_path);
    EXPECT_EQ(fs::path(*p->qr_path), config::QR_DIR / "ACC-0001.png");
    // The QR image is stored under QR_DIR named after the SKU and decodes back to the SKU.
    EXPECT_THAT(decoder_codes(*p->qr_path), ElementsAre("QR-Code:ACC-0001"));
}

TEST_F(FormulaireProduit, ValeursParDefautDesChampsVides) {
    ProductDialog* d = nouveau();
    // Blank or space-only numeric fields fall back to 0 for prices and quantity and 5 for the
    // threshold; an empty barcode is stored as absent and a zero quantity adds no stock movement.
    remplir(d, "nom", "Câble USB-C");
    remplir(d, "prix_achat", "");
    remplir(d, "prix_vente", " ");
    remplir(d, "seuil_alerte", "");
    remplir(d, "quantite", "");
    cliquer(d, "bouton_enregistrer");
    // Reads away the creation message.
    textes();
    auto p = models::produit_par_sku("ACC-0001");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->prix_achat, 0);
    EXPECT_EQ(p->prix_vente, 0);
    EXPECT_EQ(p->seuil_alerte, 5);
    EXPECT_EQ(p->quantite, 0);
    EXPECT_EQ(p->code_barres, std::nullopt);
    EXPECT_EQ(nb_mouvements(p->id), 0);
}

TEST_F(FormulaireProduit, RefusLaissentLeFormulaireOuvert) {
    struct Cas {
        const char* nom;
        const char* prix_achat;
        const char* prix_vente;
        const char* quantite;
        const char* seuil;
        const char* attendu;
    };
    // Each case breaks one field of an otherwise valid form. Amounts must be non-negative numbers
    // within range (1e308 and 1 000 000 000 001 are refused, while 1e12 is accepted further down),
    // whole unless decimals are allowed; quantity and threshold must be whole numbers from 0 to 1
    // 000 000.
    const Cas cas[] = {
        {"", "0", "0", "0", "5", "Champ requis | Le nom est obligatoire."},
        {"   ", "0", "0", "0", "5", "Champ requis | Le nom est obligatoire."},
        {"Coque", "-1", "0", "0", "5", "Erreur | Prix d'achat : montant invalide."},
        {"Coque", "0", "abc", "0", "5", "Erreur | Prix de vente : montant invalide."},
        {"Coque", "0", "1e308", "0", "5", "Erreur | Prix de vente : montant invalide."},
        {"Coque", "0", "1 000 000 000 001", "0", "5", "Erreur | Prix de vente : montant invalide."},
        {"Coque", "0", "15000,5", "0", "5",
         "Erreur | Prix de vente : un montant en FCFA s'écrit sans décimales."},
        {"Coque", "0", "0", "trois", "5", "Erreur | Quantité initiale : nombre entier attendu."},
        {"Coque", "0", "0", "2,5", "5", "Erreur | Quantité initiale : nombre entier attendu."},
        {"Coque", "0", "0", "1 000 001", "5",
         "Erreur | Quantité initiale : valeur hors limites (0 à 1 000 000)."},
        {"Coque", "0", "0", "0", "5.5", "Erreur | Seuil d'alerte : nombre entier attendu."},
        {"Coque", "0", "0", "0", "-1",
         "Erreur | Seuil d'alerte : valeur hors limites (0 à 1 000 000)."},
    };
    ProductDialog* d = nouveau();
    // Every field is refilled each round so an earlier bad value cannot cause a later refusal.
    for (const Cas& c : cas) {
        remplir(d, "nom", QString::fromUtf8(c.nom));
        remplir(d, "prix_achat", c.prix_achat);
        remplir(d, "prix_vente", c.prix_vente);
        remplir(d, "quantite", c.quantite);
        remplir(d, "seuil_alerte", c.seuil);
        cliquer(d, "bouton_enregistrer");
        EXPECT_THAT(textes(), ElementsAre(c.attendu))
            << c.nom << c.prix_achat << c.prix_vente << c.quantite << c.seuil;
        // A refusal shows one message and leaves the form open for correction.
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_EQ(sauvegardes, 0);
    EXPECT_THAT(models::lister_produits(), IsEmpty());

    // Cancel closes the form without saving anything.
    cliquer(d, "bouton_annuler");
    EXPECT_EQ(formulaire(), nullptr);
    EXPECT_THAT(models::lister_produits(), IsEmpty());
}

TEST_F(FormulaireProduit, NombresCommeLaBoutiqueLesTape) {
    config::DECIMALES = 2;  // a shop whose currency has cents
    ProductDialog* d = nouveau();
    remplir(d, "nom", "Chargeur rapide");
    // Thousands may be grouped with spaces or a non-breaking space and the decimal mark is a
    // comma: 1 200,50 reads as 1200.5.
    remplir(d, "prix_achat", "1 200,50");
    remplir(d, "prix_vente", QString::fromUtf8("15\u00a0000"));  // a non-breaking space
    remplir(d, "quantite", "5,0");  // a whole number all the same, never 0
    // Spaces round a whole number are ignored.
    remplir(d, "seuil_alerte", " 3 ");
    cliquer(d, "bouton_enregistrer");
    textes();
    auto p = models::produit_par_sku("ACC-0001");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->prix_achat, 1200.5);
    EXPECT_EQ(p->prix_vente, 15000);
    EXPECT_EQ(p->quantite, 5);
    EXPECT_EQ(p->seuil_alerte, 3);
    liberer_dialogues();

    // Read back as written, never "15000.0" nor an exponent.
    struct Cas {
        double prix;
        const char* affiche;
    };
    // With DECIMALES at 2 the field groups thousands with spaces and shows two decimals, even for
    // 0 and for 1e12.
    const Cas cas[] = {
        {15000, "15 000,00"}, {15000.5, "15 000,50"}, {0, "0,00"}, {1e12, "1 000 000 000 000,00"}};
    for (const Cas& c : cas) {
        models::modifier_produit(p->id, {{"prix_vente", c.prix}});
        ProductDialog* e = ouvrir(models::produit_par_id(p->id));
        EXPECT_EQ(champ(e, "prix_vente")->text(), c.affiche) << c.prix;
        EXPECT_EQ(champ(e, "prix_achat")->text(), "1 200,50");
        // Saving an edit unchanged shows no message and stores the same price, so display and
        // parsing round-trip.
        cliquer(e, "bouton_enregistrer");  // saved untouched: the same figures
        EXPECT_THAT(textes(), IsEmpty());
        EXPECT_EQ(models::produit_par_id(p->id)->prix_vente, c.prix);
        liberer_dialogues();
    }
}

TEST_F(FormulaireProduit, CodeDejaPorteOuChiffreDeControleFaux) {
    // A product already carrying the barcode, with a valid check digit, is created first.
    auto [autre, sku] = models::creer_produit("Coque A54", std::nullopt, "", "", 0, 0, 0,
                                              std::nullopt, std::nullopt, "4006381333931");
    ProductDialog* d = nouveau();
    remplir(d, "nom", "Coque A55");
    remplir(d, "code_barres", "4006381333931");
    cliquer(d, "bouton_enregistrer");
    // A barcode held by another product is refused, naming that product and its SKU, and nothing
    // is saved.
    EXPECT_THAT(textes(), ElementsAre("Erreur | Le code-barres « 4006381333931 » est déjà "
                                      "utilisé par « Coque A54 » (" +
                                      sku + ")."));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(sauvegardes, 0);

    // A wrong check digit asks first, "Non" by default; no leaves the form open.
    const std::string question =
        "Le code-barres « 4006381333932 » n'est pas un code EAN valide (chiffre de contrôle). "
        "L'enregistrer quand même ?";
    // Changing only the last digit makes the EAN check digit wrong while no product uses the code
    // yet.
    remplir(d, "code_barres", "4006381333932");
    // Non to the check-digit question keeps the form open and the catalogue at one product.
    boites.repondre_oui_non(false);
    cliquer(d, "bouton_enregistrer");
    auto b = boites.relever();
    ASSERT_THAT(b, SizeIs(1));
    EXPECT_EQ(b[0].titre, "Code-barres");
    EXPECT_EQ(b[0].texte.toStdString(), question);
    EXPECT_TRUE(b[0].non_par_defaut);
    EXPECT_TRUE(d->isVisible());
    EXPECT_THAT(models::lister_produits(), SizeIs(1));

    // Oui saves the code as typed; the new product gets the next SKU, ACC-0002.
    boites.repondre_oui_non(true);
    cliquer(d, "bouton_enregistrer");
    textes();
    EXPECT_EQ(sauvegardes, 1);
    auto p = models::produit_par_sku("ACC-0002");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->code_barres, "4006381333932");
    liberer_dialogues();

    // Editing another product onto a taken code is refused the same way.
    ProductDialog* e = ouvrir(models::produit_par_id(autre));
    remplir(e, "code_barres", "4006381333932");
    boites.repondre_oui_non(true);
    cliquer(e, "bouton_enregistrer");
    EXPECT_THAT(textes(), ElementsAre(HasSubstr("Code-barres"),
                                      "Erreur | Le code-barres « 4006381333932 » est déjà "
                                      "utilisé par « Coque A55 » (ACC-0002)."));
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(models::produit_par_id(autre)->code_barres, "4006381333931");
}

TEST_F(FormulaireProduit, QrImpossibleLeProduitCreeNEstPasRefait) {
    // A plain file sits where the QR folder's parent should be, so the QR folder cannot be
    // created.
    std::ofstream(maison.chemin() / "pas_un_dossier") << "x";
    config::QR_DIR = maison.chemin() / "pas_un_dossier" / "qr";
    ProductDialog* d = nouveau();
    remplir(d, "nom", "Stylet");
    cliquer(d, "bouton_enregistrer");
    auto b = textes();
    ASSERT_THAT(b, SizeIs(1));
    // The product is still saved; only the QR step fails, and its reason follows the SKU in the
    // message.
    EXPECT_THAT(b[0], StartsWith("Erreur | Produit créé.\nSKU : ACC-0001\nQR code non généré : "));
    // Saved once, the form closed: no second click can make a duplicate.
    EXPECT_EQ(sauvegardes, 1);
    EXPECT_EQ(formulaire(), nullptr);
    ASSERT_THAT(models::lister_produits(), SizeIs(1));
    // The failed QR leaves qr_path absent.
    EXPECT_EQ(models::lister_produits()[0].qr_path, std::nullopt);
}

TEST_F(FormulaireProduit, SansCategorieLeChoixAutresEstAjoute) {
    // With every category deleted the form offers Autres alone, and saving with it creates that
    // one category.
    db::db_cursor([](db::Curseur& cur) { cur.executer("DELETE FROM categories"); });
    ProductDialog* d = nouveau();
    EXPECT_EQ(choix(categorie(d)), QStringList{"Autres"});
    remplir(d, "nom", "Stylet");
    cliquer(d, "bouton_enregistrer");
    auto p = models::produit_par_sku("ACC-0001");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->categorie, "Autres");
    ASSERT_EQ(models::lister_categories().size(), 1u);
}

TEST_F(FormulaireProduit, EditionSansToucherAuStock) {
    // Purchase price 1500, sale price 12.5, quantity 7, threshold 2, with no category and no
    // barcode.
    auto [id, sku] =
        models::creer_produit("Support voiture", std::nullopt, "Acme", "", 1500, 12.5, 7, 2);
    auto avant = models::produit_par_id(id);
    ProductDialog* d = ouvrir(avant);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Modifier le produit");
    EXPECT_EQ(champ(d, "nom")->text(), "Support voiture");
    EXPECT_EQ(champ(d, "marque")->text(), "Acme");
    EXPECT_EQ(champ(d, "code_barres")->text(), "");  // absent barcode: empty field
    // A whole price shows without decimals and a fractional one with two: 1500 as 1 500, 12.5 as
    // 12,50.
    EXPECT_EQ(champ(d, "prix_achat")->text(), "1 500");
    EXPECT_EQ(champ(d, "prix_vente")->text(), "12,50");
    EXPECT_EQ(champ(d, "seuil_alerte")->text(), "2");
    EXPECT_EQ(champ(d, "quantite"), nullptr);          // stock is never part of the edit
    EXPECT_EQ(categorie(d)->currentText(), "Autres");  // no category: the first choice

    remplir(d, "nom", "Support voiture magnétique");
    remplir(d, "prix_vente", "3000");
    cliquer(d, "bouton_enregistrer");
    // A successful edit shows no message and closes the form.
    EXPECT_THAT(textes(), IsEmpty());
    EXPECT_EQ(sauvegardes, 1);
    EXPECT_EQ(formulaire(), nullptr);

    auto p = models::produit_par_id(id);
    EXPECT_EQ(p->nom, "Support voiture magnétique");
    EXPECT_EQ(p->prix_vente, 3000);
    EXPECT_EQ(p->prix_achat, 1500);
    EXPECT_EQ(p->categorie, "Autres");
    EXPECT_EQ(p->code_barres, std::nullopt);
    // Stock and SKU are left as created.
    EXPECT_EQ(p->quantite, 7);
    EXPECT_EQ(p->sku, sku);
    EXPECT_EQ(nb_mouvements(id), 1);  // the initial stock only
}

TEST_F(FormulaireProduit, AuClavierSeulement) {
    // Tab in the visual order, a category chosen with the arrows and by typing, Enter saves
    // from any entry; Escape leaves a second form without saving.
    ProductDialog* d = nouveau();
    std::vector<QString> ordre;
    // Twelve Tab presses from the first field record the focus chain, which must follow the
    // visible layout.
    for (int i = 0; i < 12; ++i) {
        ordre.push_back(d->focusWidget()->objectName());
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_THAT(ordre, ElementsAre("nom", "categorie", "marque", "modele_compatible", "code_barres",
                                   "prix_achat", "prix_vente", "prix_gros", "quantite",
                                   "seuil_alerte", "bouton_enregistrer", "bouton_annuler"));
    champ(d, "nom")->setFocus();
    taper(champ(d, "nom"), "Coque A54");
    QTest::keyClick(champ(d, "nom"), Qt::Key_Tab);
    ASSERT_EQ(d->focusWidget(), categorie(d));
    const QStringList noms = choix(categorie(d));
    // Down moves to the second category; typing Co then selects Coques by its first letters.
    QTest::keyClick(categorie(d), Qt::Key_Down);
    EXPECT_EQ(categorie(d)->currentText(), noms.at(1));
    QTest::keyClicks(categorie(d), "Co");  // typing picks by the first letters
    EXPECT_EQ(categorie(d)->currentText(), "Coques");
    remplir(d, "prix_vente", "2500");
    // Enter in a price field saves the whole form, as the button does.
    QTest::keyClick(champ(d, "prix_vente"), Qt::Key_Return);
    EXPECT_THAT(textes(), ElementsAre("Créé | Produit créé.\nSKU : ACC-0001\nQR code généré."));
    EXPECT_EQ(sauvegardes, 1);
    EXPECT_EQ(formulaire(), nullptr);
    auto p = models::produit_par_sku("ACC-0001");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->categorie, "Coques");
    EXPECT_EQ(p->prix_vente, 2500);

    d = nouveau();
    taper(champ(d, "nom"), "Stylet");
    // Escape closes a second form with nothing saved: still one product and one save.
    QTest::keyClick(champ(d, "nom"), Qt::Key_Escape);
    EXPECT_EQ(formulaire(), nullptr);
    EXPECT_EQ(sauvegardes, 1);
    EXPECT_THAT(models::lister_produits(), SizeIs(1));
}

// --- LabelFormatDialog -------------------------------------------------------------

namespace {

// Opens the dialog while `fn` acts in it; the choice it emitted, if any.
std::optional<std::pair<std::string, std::int64_t>> choisir(
    bool avec_copies, std::function<void(LabelFormatDialog&)> fn) {
    // The parent is a local widget, so the dialog, its child, is deleted when choisir returns.
    QWidget parent;
    std::optional<std::pair<std::string, std::int64_t>> r;
    auto* d = new LabelFormatDialog(&parent, avec_copies);
    // Records the emitted format and copy count; when nothing is emitted r stays empty.
    QObject::connect(d, &LabelFormatDialog::choisi,
                     [&r](const std::string& f, std::int64_t n) { r = std::make_pair(f, n); });
    // The guard lets the check below skip a dialog already deleted.
    QPointer<LabelFormatDialog> garde(d);
    d->open();
    fn(*d);
    // Whatever fn does, printing, refusing then closing, or cancelling, must end with the dialog
    // hidden.
    if (garde) {
        EXPECT_FALSE(garde->isVisible()) << "le dialogue est resté ouvert";
    }
    return r;
}

}  // namespace

TEST(FormatEtiquette, CopiesLuesCommeTapees) {
    // Copy counts as typed: spaces trimmed, empty means 1, 5,0 reads as 5, and 500 is still
    // allowed.
    const std::pair<const char*, std::int64_t> cas[] = {
        {"4", 4}, {" 12 ", 12}, {"", 1}, {"5,0", 5}, {"500", 500}};
    for (const auto& [texte, copies] : cas) {
        // Each round also checks the defaults: title, 320 by 240 size, one copy and the QR code
        // format.
        auto r = choisir(true, [texte = texte](LabelFormatDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Format d'étiquette");
            EXPECT_EQ(d.size(), QSize(320, 240));
            EXPECT_EQ(champ(&d, "entree_copies")->text(), "1");
            EXPECT_EQ(enfant<ui::toolkit::ChoixSegmente>(&d, "segment_format")->currentText(),
                      "QR code");
            remplir(&d, "entree_copies", texte);
            cliquer(&d, "bouton_imprimer");
        });
        // Printing emits the format key qr with the count read.
        EXPECT_EQ(r, std::make_pair(std::string("qr"), copies)) << texte;
    }
}

TEST(FormatEtiquette, CopiesRefuseesLeDialogueResteOuvert) {
    ui::toolkit::boites::Automate boites;
    // Words and fractions are refused as non-integers; 0, -3 and 501 fall outside 1 to 500.
    const std::pair<const char*, const char*> cas[] = {
        {"abc", "Nombre d'exemplaires : nombre entier attendu."},
        {"2,5", "Nombre d'exemplaires : nombre entier attendu."},
        {"0", "Nombre d'exemplaires : valeur hors limites (1 à 500)."},
        {"-3", "Nombre d'exemplaires : valeur hors limites (1 à 500)."},
        {"501", "Nombre d'exemplaires : valeur hors limites (1 à 500)."},
    };
    for (const auto& [texte, message] : cas) {
        auto r = choisir(true, [&, texte = texte, message = message](LabelFormatDialog& d) {
            remplir(&d, "entree_copies", texte);
            cliquer(&d, "bouton_imprimer");
            auto b = boites.relever();
            ASSERT_THAT(b, SizeIs(1)) << texte;
            EXPECT_EQ(b[0].titre, "Erreur");
            EXPECT_EQ(b[0].texte.toStdString(), message);
            // The refused dialog stays open; the test closes it itself, so nothing is emitted.
            EXPECT_TRUE(d.isVisible());
            d.close();
        });
        EXPECT_EQ(r, std::nullopt) << texte;
    }
}

TEST(FormatEtiquette, CodeBarresAnnulerEtSansCopies) {
    auto segment = [](LabelFormatDialog& d) {
        return enfant<ui::toolkit::ChoixSegmente>(&d, "segment_format");
    };
    auto code_barres = choisir(true, [&](LabelFormatDialog& d) {
        // The second segment picks the barcode format, emitted under the key barcode.
        segment(d)->segment(1)->click();
        // Enter in the copies entry prints.
        QTest::keyClick(champ(&d, "entree_copies"), Qt::Key_Return);
    });
    EXPECT_EQ(code_barres, std::make_pair(std::string("barcode"), std::int64_t{1}));

    auto annule = choisir(true, [](LabelFormatDialog& d) {
        remplir(&d, "entree_copies", "4");
        cliquer(&d, "bouton_annuler");
    });
    // Cancel, closing the window and Escape in the copies field all emit nothing, even with a
    // count typed.
    EXPECT_EQ(annule, std::nullopt);
    EXPECT_EQ(choisir(true, [](LabelFormatDialog& d) { d.close(); }), std::nullopt);
    EXPECT_EQ(choisir(true,
                      [](LabelFormatDialog& d) {
                          QTest::keyClick(champ(&d, "entree_copies"), Qt::Key_Escape);
                      }),
              std::nullopt);

    // Built without copies, the dialog has no text entry at all and still emits a count of 1.
    auto sans_copies = choisir(false, [&](LabelFormatDialog& d) {
        EXPECT_EQ(champ(&d, "entree_copies"), nullptr);
        EXPECT_EQ(d.findChild<QLineEdit*>(), nullptr);
        segment(d)->segment(1)->click();
        cliquer(&d, "bouton_imprimer");
    });
    EXPECT_EQ(sans_copies, std::make_pair(std::string("barcode"), std::int64_t{1}));
}
