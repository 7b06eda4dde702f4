/*
 * Drives the till screen, POSView, by widgets, keys and mouse against a test database. The fixture
 * opens a cash session, fakes the print and open commands, and seeds three products, then shows
 * the view active so F2 reaches it. scanner types into entree_scan and presses Enter. Outcomes are
 * read from the cart, the table, the warning strip and the box automaton, which records boxes and
 * answers queued questions. The tests cover scans, quantities, change, payments, validation,
 * receipts and their failures, duplicate reprints, sale details, returns, focus order,
 * small-screen layout, and the main window's F2 and logout.
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <fstream>
#include <numeric>

#include "base/config.h"
#include "core/caisse.h"
#include "core/inventory.h"
#include "core/paiements.h"
#include "core/retours.h"
#include "core/sales.h"
#include "core/settings.h"
#include "core/ticket.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/main_window.h"
#include "ui/pos_view.h"
#include "ui/return_dialog.h"

using namespace ui;
using ::testing::ElementsAre;
using Genre = toolkit::boites::Genre;
namespace fs = std::filesystem;

namespace {

class Caisse : public test::AvecBase {
protected:
    // The automaton and the fake commands are declared before the POSView, so they exist before it
    // is built. The products are created in the body, after the view exists but before it is
    // shown.
    Caisse() : commandes(maison.chemin() / "bin") {
        // The drawer is open for the day: the opening float has its own tests.
        caisse::ouvrir_session("awa", 0);
        // Both commands succeed unless a test registers one again with exit status 1.
        commandes.commande("lp");
        commandes.commande("xdg-open");
        // Cost 1800, price 2500, 10 in stock, plus a maker barcode. The cable has 2 in stock and
        // the charger none, for the stock-limit and out-of-stock cases.
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10,
                                      std::nullopt, std::nullopt, "6001234567890")
                    .first;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 2).first;
        chargeur = models::creer_produit("Chargeur 20W", std::nullopt, "", "", 4000, 6000, 0).first;
        vue.show();
        vue.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&vue));  // F2 acts in the active window
        // No main window switches to this view, so on_show is called directly.
        vue.on_show();
    }
    ~Caisse() override {
        // Sale-detail dialogs are top-level windows even when parented to the view, so they are
        // found among the top-level widgets and closed before the fixture goes.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (dynamic_cast<SaleDetailsDialog*>(w))
                w->close();  // its return dialog with it
        }
    }

    void scanner(const QString& code) {
        test::taper(scan(), code);
        QTest::keyClick(scan(), Qt::Key_Return);
    }
    QLineEdit* scan() { return test::enfant<QLineEdit>(&vue, "entree_scan"); }
    QLineEdit* montant_recu() { return test::enfant<QLineEdit>(&vue, "entree_recu"); }
    QComboBox* paiement() { return test::enfant<QComboBox>(&vue, "menu_paiement"); }
    QLineEdit* reference() { return test::enfant<QLineEdit>(&vue, "entree_reference"); }
    QTreeView* table() { return test::enfant<QTreeView>(&vue, "table_panier"); }
    QPushButton* bouton(const char* nom) { return test::enfant<QPushButton>(&vue, nom); }
    QString texte(const char* nom) { return test::enfant<QLabel>(&vue, nom)->text(); }
    QWidget* bandeau() { return test::enfant<QWidget>(&vue, "bandeau"); }
    // The strip's title and text, empty when it is hidden.
    std::string message() {
        return bandeau()->isVisible()
                   ? (texte("message_titre") + " | " + texte("message")).toStdString()
                   : "";
    }
    // Reads the "role" dynamic property the labels carry, such as succes, alerte, danger or
    // discret; one test checks that it is painted.
    QString role(const char* nom) {
        return test::enfant<QLabel>(&vue, nom)->property("role").toString();
    }
    const panier::Panier& contenu() { return vue.contenu(); }
    std::string sku(std::int64_t id) { return models::produit_par_id(id)->sku; }
    QStringList rangee(std::int64_t id) { return test::rangee(table(), id); }
    void selectionner(std::int64_t id) { test::selectionner(table(), id); }
    // The cast relies on table_panier being a VueTable, which reports selected rows as product
    // ids.
    std::vector<std::int64_t> selection() {
        return static_cast<toolkit::VueTable*>(table())->ids_selectionnes();
    }
    std::int64_t stock(std::int64_t id) { return models::produit_par_id(id)->quantite; }
    // Returns the boxes shown since the last call and starts a new record, so each check sees only
    // the latest boxes.
    std::vector<toolkit::boites::Boite> boites_vues() { return boites.relever(); }

    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::int64_t coque, cable, chargeur;
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

}  // namespace

TEST_F(Caisse, EcranAuDepart) {
    EXPECT_EQ(scan()->placeholderText(), "📷  Scannez un QR code ou saisissez un SKU puis Entrée…");
    std::vector<std::string> entetes;
    auto* m = table()->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        // Each header becomes "name:width", the width taken from the model's ROLE_LARGEUR header
        // data.
        entetes.push_back(
            m->headerData(c, Qt::Horizontal).toString().toStdString() + ":" +
            std::to_string(m->headerData(c, Qt::Horizontal, toolkit::ROLE_LARGEUR).toInt()));
    }
    EXPECT_THAT(entetes, ElementsAre("SKU:90", "Article:220", "Prix U.:80", "Qté:50", "Remise:90",
                                     "Sous-total:100"));
    EXPECT_EQ(bouton("bouton_plus")->text(), QString::fromUtf8("\uFF0B Qté"));
    EXPECT_EQ(bouton("bouton_moins")->text(), QString::fromUtf8("\uFF0D Qté"));
    QStringList modes;
    for (int i = 0; i < paiement()->count(); ++i)
        modes << paiement()->itemText(i);
    EXPECT_EQ(modes, QStringList({"Espèces", "Mobile Money", "Carte", "Virement", "Autre",
                                  "Crédit client"}));
    EXPECT_EQ(paiement()->currentText(), "Espèces");
    EXPECT_TRUE(reference()->isHidden());  // cash needs none
    EXPECT_EQ(texte("label_reste"), "Reste à payer : 0 FCFA");
    EXPECT_EQ(texte("label_total"), "0 FCFA");
    EXPECT_EQ(texte("label_articles"), "0 article(s)");
    EXPECT_EQ(texte("label_monnaie"), "Monnaie : —");
    EXPECT_EQ(role("label_monnaie"), "discret");
    EXPECT_EQ(bouton("bouton_valider")->text(), "✓  Valider la vente  (F2)");
    EXPECT_EQ(vue.focusWidget(), scan());
}

TEST_F(Caisse, ChaqueScanVideLEntree) {
    struct Cas {
        std::string code;
        Genre genre;
        const char* titre;  // "" : no box
        std::string texte;
        std::int64_t articles;
    };
    const std::string code_coque = sku(coque);
    // Cases run in order on one cart, so articles is a running total. The padded SKU and the maker
    // code each add one. The rest leave 2: an unknown code, the bare word VENTE read as a code, an
    // out-of-stock product, and VENTE- prefixes with no valid number, lower case included.
    const Cas cas[] = {
        {"  " + code_coque + "  ", Genre::information, "", "", 1},
        {"6001234567890", Genre::information, "", "", 2},  // the maker's code
        {"XYZ-404", Genre::avertissement, "Introuvable", "Aucun produit pour le code « XYZ-404 ».",
         2},
        {"VENTE", Genre::avertissement, "Introuvable", "Aucun produit pour le code « VENTE ».", 2},
        {sku(chargeur), Genre::avertissement, "Rupture",
         "« Chargeur 20W » est en rupture de stock.", 2},
        {"VENTE-", Genre::avertissement, "QR invalide", "Référence de vente illisible : VENTE-.",
         2},
        {" vente-abc ", Genre::avertissement, "QR invalide",
         "Référence de vente illisible : vente-abc.", 2},
    };
    for (const Cas& c : cas) {
        scanner(QString::fromStdString(c.code));
        EXPECT_TRUE(scan()->text().isEmpty()) << c.code;
        // Warnings go to the strip under the entry: no box ever opens on a scan.
        EXPECT_TRUE(boites_vues().empty()) << c.code;
        // An empty title means the scan must leave the strip hidden.
        if (*c.titre) {
            EXPECT_TRUE(bandeau()->isVisible()) << c.code;
            EXPECT_EQ(texte("message_titre"), c.titre);
            EXPECT_EQ(texte("message").toStdString(), c.texte);
            EXPECT_EQ(role("message"), "alerte");
        } else {
            EXPECT_FALSE(bandeau()->isVisible()) << c.code;
        }
        EXPECT_EQ(contenu().articles(), c.articles) << c.code;
        EXPECT_EQ(vue.focusWidget(), scan()) << c.code;
    }
    // Both good scans landed on the same line: 2 × 2 500 = 5 000, with an empty discount column.
    EXPECT_EQ(rangee(coque), QStringList({QString::fromStdString(code_coque), "Coque silicone",
                                          "2 500", "2", "", "5 000"}));
    EXPECT_EQ(texte("label_total"), "5 000 FCFA");
    EXPECT_EQ(texte("label_articles"), "2 article(s)");
}

TEST_F(Caisse, UnScannerRapideEstLuEnEntier) {
    // A keyboard-wedge scanner's keys all wait in the queue when the loop comes back to
    // them: the code and its Enter arrive together, and are read whole.
    const QString code = QString::fromStdString(sku(coque)) + "\r";
    for (QChar c : code) {
        // Letter keys are sent as their upper-case code, as Qt's key enum defines them, while the
        // event text keeps the real character. The carriage return becomes Return.
        int touche = c == '\r' ? static_cast<int>(Qt::Key_Return) : c.toUpper().unicode();
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(scan(),
                                        new QKeyEvent(t, touche, Qt::NoModifier, QString(c)));
        }
    }
    // Delivering the whole queue at once imitates a scanner outrunning the event loop. The code
    // must still be read whole, as one article.
    QCoreApplication::sendPostedEvents(scan());
    EXPECT_EQ(contenu().articles(), 1);
    EXPECT_TRUE(scan()->text().isEmpty());
    EXPECT_TRUE(boites_vues().empty());
}

TEST_F(Caisse, UneReferenceDeVenteOuvreSesDetails) {
    auto [id, total] = sales::finaliser_vente({{coque, 2, 2500}}, "Carte", std::nullopt);
    // A lower-case sale reference opens that sale's details and leaves the cart empty.
    scanner(QString("vente-%1").arg(id));
    auto* d = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent(), &vue);
    EXPECT_EQ(d->windowTitle(), QString("Vente #%1").arg(id));
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->size(), QSize(520, 460));
    EXPECT_TRUE(d->trouvee());
    const std::string date = sales::detail_vente(id).vente->date;
    std::vector<QString> infos;
    for (auto* l : d->findChildren<QLabel*>("infos"))
        infos.push_back(l->text());
    // The sale was recorded with no seller, shown as a dash.
    EXPECT_THAT(infos, ElementsAre(QString::fromStdString("Date : " + date), "Vendeur : —",
                                   "Paiement : Carte", "Total : 5 000 FCFA"));
    auto* lignes = test::enfant<QTreeView>(d, "table_lignes");
    ASSERT_EQ(lignes->model()->rowCount(), 1);
    EXPECT_EQ(test::rangee_n(lignes, 0), QStringList({QString::fromStdString(sku(coque)),
                                                      "Coque silicone", "2", "2 500", "5 000"}));
    EXPECT_TRUE(contenu().vide());
    // Escape closes it, as "Fermer" does.
    QTest::keyClick(lignes, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());

    // A space after the hyphen and a trailing one are accepted. An id with no sale still opens the
    // dialog, in its not-found form with a single close button.
    scanner(QString("VENTE- %1 ").arg(id + 40));
    d = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->trouvee());
    EXPECT_EQ(d->windowTitle(), QString("Vente #%1").arg(id + 40));
    EXPECT_EQ(test::enfant<QLabel>(d, "titre")->text(),
              QString("Vente #%1 introuvable.").arg(id + 40));
    EXPECT_EQ(d->findChildren<QPushButton*>().size(), 1);
    test::enfant<QPushButton>(d, "bouton_fermer")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(boites_vues().empty());
}

TEST_F(Caisse, QuantitesAuStockDuPremierScan) {
    for (int i = 0; i < 3; ++i)
        scanner(QString::fromStdString(sku(cable)));
    EXPECT_EQ(message(), "Stock | Stock maximum atteint pour « Câble USB-C » (2).");
    EXPECT_EQ(contenu().entree(cable)->quantite, 2);

    // The scan selected its line. Without a selected row the line buttons do nothing; a
    // refresh keeps the selection.
    EXPECT_THAT(selection(), ElementsAre(cable));
    // With no selected row, minus and remove must both do nothing: still 2 articles.
    table()->selectionModel()->clear();
    bouton("bouton_moins")->click();
    bouton("bouton_retirer")->click();
    EXPECT_EQ(contenu().articles(), 2);
    selectionner(cable);
    // Plus past the stock is refused with its own message, leaving the quantity and the selection
    // as they were.
    bouton("bouton_plus")->click();
    EXPECT_EQ(message(), "Stock | Quantité supérieure au stock disponible.");
    EXPECT_EQ(contenu().entree(cable)->quantite, 2);
    EXPECT_THAT(selection(), ElementsAre(cable));

    bouton("bouton_moins")->click();
    EXPECT_EQ(rangee(cable)[3], "1");
    EXPECT_THAT(selection(), ElementsAre(cable));
    bouton("bouton_moins")->click();  // from 1: the line goes
    EXPECT_TRUE(contenu().vide());

    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    selectionner(coque);
    // Removing a line asks nothing, unlike emptying the whole cart.
    bouton("bouton_retirer")->click();
    EXPECT_THAT(test::ids(table()), ElementsAre(cable));
    EXPECT_TRUE(boites_vues().empty());  // no confirmation asked
}

TEST_F(Caisse, MonnaieEtSesCouleurs) {
    // A product priced 10 000 gives a round total to compare amounts against. The second element
    // returned is the code scanned for it.
    auto dix_mille = models::creer_produit("Écouteurs", std::nullopt, "", "", 6000, 10000, 5);
    scanner(QString::fromStdString(dix_mille.second));
    struct Cas {
        QString recu;
        const char* texte;
        const char* role;
    };
    // Spaces as thousands separators and padding are accepted. 12 500 against 10 000 leaves 2 500
    // in change, and 9000 is 1 000 short. Exponents, letters and a dot-and-comma mix are invalid,
    // and an empty entry goes back to the dash.
    for (const Cas& c :
         {Cas{"12 500", "Monnaie : 2 500 FCFA", "succes"},
          Cas{" 10000 ", "Monnaie : 0 FCFA", "succes"}, Cas{"9000", "Manque 1 000 FCFA", "danger"},
          Cas{"1e4", "Montant invalide", "alerte"}, Cas{"abc", "Montant invalide", "alerte"},
          Cas{"10.000,5", "Montant invalide", "alerte"}, Cas{"", "Monnaie : —", "discret"}}) {
        montant_recu()->clear();
        test::taper(montant_recu(), c.recu);  // every key recomputes
        // Typing an empty string sends no key, so Backspace on the cleared entry gives it one edit
        // to react to.
        if (c.recu.isEmpty())
            QTest::keyClick(montant_recu(), Qt::Key_Backspace);
        EXPECT_EQ(texte("label_monnaie"), QString::fromUtf8(c.texte)) << c.recu.toStdString();
        EXPECT_EQ(role("label_monnaie"), c.role);
    }
    // The role is painted: the shortfall in red.
    montant_recu()->setText("9000");
    EXPECT_TRUE(test::peint(test::enfant<QLabel>(&vue, "label_monnaie"), QColor(0xe0, 0x64, 0x64)));
    // A decimal comma, two decimals shown.
    config::DECIMALES = 2;
    montant_recu()->setText("10000,5");
    EXPECT_EQ(texte("label_monnaie"), "Monnaie : 0.50 FCFA");
    // A choice recomputes too: only cash may go beyond what is left to pay.
    paiement()->setCurrentText("Carte");
    EXPECT_EQ(texte("label_monnaie"), "Dépasse le reste à payer");
    EXPECT_EQ(role("label_monnaie"), "alerte");
}

TEST_F(Caisse, ValidationDeBoutEnBout) {
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(coque)));
    // Two covers at 2 500 and one cable at 1 500: a total of 6 500.
    scanner(QString::fromStdString(sku(cable)));
    // A card cannot pay more than the total: refused in the strip, nothing recorded.
    paiement()->setCurrentText("Carte");
    // 10 000 by card is more than the 6 500 left to pay, so it is refused and nothing is recorded.
    test::taper(montant_recu(), "10 000");
    bouton("bouton_valider")->click();
    EXPECT_EQ(message(),
              "Paiement | Le paiement « Carte » de 10 000 FCFA dépasse le reste à payer "
              "(6 500 FCFA) : seules les espèces peuvent le dépasser.");
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_TRUE(boites_vues().empty());
    // Switched back to cash, the same 10 000 leaves 3 500 in change.
    paiement()->setCurrentText("Espèces");
    bouton("bouton_valider")->click();

    ASSERT_TRUE(vue.derniere_vente());
    const std::int64_t id = *vue.derniere_vente();
    // No box: the result stays in the payments panel for the cashier to read.
    EXPECT_TRUE(boites_vues().empty());
    EXPECT_TRUE(test::enfant<QWidget>(&vue, "resultat_vente")->isVisible());
    EXPECT_EQ(texte("resultat_titre"), QString("Vente #%1 enregistrée").arg(id));
    EXPECT_EQ(texte("resultat_details"),
              "Total : 6 500 FCFA\nEspèces : 6 500 FCFA\nReçu en espèces : 10 000 FCFA");
    EXPECT_EQ(texte("resultat_monnaie"), "3 500 FCFA");

    sales::DetailVente d = sales::detail_vente(id);
    ASSERT_TRUE(d.vente);
    EXPECT_EQ(d.vente->total, 6500);
    EXPECT_EQ(d.vente->mode_paiement, "Espèces");
    EXPECT_EQ(d.vente->vendeur, "awa");
    paiements::PaiementsVente p = paiements::paiements_vente(id);
    EXPECT_EQ(p.montant_recu, 10000);
    EXPECT_EQ(p.monnaie_rendue, 3500);
    ASSERT_EQ(d.lignes.size(), 2u);
    EXPECT_EQ(d.lignes[0].quantite, 2);
    // Each sale line keeps the unit cost at the time of sale, 1800 for the cover.
    EXPECT_EQ(d.lignes[0].cout_unitaire, 1800);
    EXPECT_EQ(stock(coque), 8);
    EXPECT_EQ(stock(cable), 1);
    int sorties = 0;
    // One stock-out movement per cart line, not per unit: 2 movements for 3 items.
    for (const auto& m : inventory::historique_mouvements())
        sorties += m.type == "sortie";
    EXPECT_EQ(sorties, 2);

    fs::path recu = config::TICKETS_DIR / ("ticket_" + std::to_string(id) + ".pdf");
    EXPECT_TRUE(fs::exists(recu));
    // Automatic printing is on unless a test turns it off. The receipt goes to lp once and nothing
    // is opened.
    EXPECT_THAT(commandes.appels("lp"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_TRUE(commandes.appels("xdg-open").empty());

    // Back to the first state, in the default mode.
    EXPECT_TRUE(contenu().vide());
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_EQ(texte("label_total"), "0 FCFA");
    EXPECT_EQ(texte("label_articles"), "0 article(s)");
    EXPECT_TRUE(montant_recu()->text().isEmpty());
    EXPECT_EQ(texte("label_monnaie"), "Monnaie : —");
    EXPECT_EQ(paiement()->currentText(), "Espèces");
    EXPECT_TRUE(test::enfant<QListWidget>(&vue, "liste_paiements")->count() == 0);
    EXPECT_EQ(vue.focusWidget(), scan());
}

TEST_F(Caisse, LeResultatResteJusquAuScanSuivant) {
    auto* resultat = test::enfant<QWidget>(&vue, "resultat_vente");
    auto* suivi = test::enfant<QWidget>(&vue, "zone_suivi");
    // By card: no cash, no change to give.
    scanner(QString::fromStdString(sku(coque)));
    paiement()->setCurrentText("Carte");
    // No amount was typed, so the card pays the whole total and the result has no change line.
    vue.valider();
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_TRUE(resultat->isVisible());
    EXPECT_FALSE(suivi->isVisible());
    EXPECT_EQ(texte("resultat_details"), "Total : 2 500 FCFA\nCarte : 2 500 FCFA");
    EXPECT_TRUE(test::enfant<QLabel>(&vue, "resultat_monnaie")->isHidden());
    // The next scan starts the next cart, in the default mode.
    EXPECT_EQ(paiement()->currentText(), "Espèces");
    scanner("XYZ-404");  // nothing found: the result is still there
    EXPECT_TRUE(resultat->isVisible());
    scanner(QString::fromStdString(sku(coque)));
    EXPECT_FALSE(resultat->isVisible());
    EXPECT_TRUE(suivi->isVisible());
    // Paid exactly in cash in one key: the change is said, 0.
    vue.valider();
    EXPECT_TRUE(resultat->isVisible());
    EXPECT_EQ(texte("resultat_monnaie"), "0 FCFA");
    EXPECT_TRUE(boites_vues().empty());
}

TEST_F(Caisse, RefusDeLaVenteLePanierReste) {
    vue.valider();
    EXPECT_EQ(message(), "Panier vide | Ajoutez au moins un article.");
    auto b = boites_vues();
    EXPECT_TRUE(b.empty());

    scanner(QString::fromStdString(sku(cable)));
    scanner(QString::fromStdString(sku(cable)));
    // The core's stock drops to 1 after the scans, so recording two fails at validation rather
    // than at scanning.
    inventory::sortie_stock(cable, 1);  // sold elsewhere meanwhile
    montant_recu()->setText("5000");
    // F2 sent to the view validates, as the button does.
    QTest::keyClick(&vue, Qt::Key_F2);
    // Refused in the strip, never a box.
    EXPECT_TRUE(boites_vues().empty());
    // The cart saw two in stock when they were scanned: the other till took one.
    EXPECT_EQ(message(),
              "Vente refusée | Stock insuffisant pour « Câble USB-C » : vendu sur une autre "
              "caisse.");
    EXPECT_EQ(contenu().articles(), 2);
    // The typed amount is kept along with the cart, so the cashier can retry.
    EXPECT_EQ(montant_recu()->text(), "5000");
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_TRUE(sales::historique_ventes().empty());

    // A failure nobody expects (the store is gone) is shown, and the cart is kept.
    config::DB_PATH = maison.chemin() / "absent" / "stock.db";
    bouton("bouton_valider")->click();
    b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(contenu().articles(), 2);
}

TEST_F(Caisse, UnTicketRateNAnnulePasLaVente) {
    scanner(QString::fromStdString(sku(coque)));
    // The receipts folder is a file: the receipt cannot be written.
    fs::remove_all(config::TICKETS_DIR);
    std::ofstream(config::TICKETS_DIR) << "x";
    // Replacing the receipts folder with a plain file makes the receipt fail. The sale is still
    // recorded: the cart empties, stock drops to 9, and a retry button appears.
    vue.valider();
    EXPECT_TRUE(boites_vues().empty());
    // The failure shows in the strip, with a retry.
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_THAT(message(),
                ::testing::StartsWith("Ticket | Vente #" + std::to_string(*vue.derniere_vente()) +
                                      " enregistrée, ticket non imprimé : "));
    EXPECT_TRUE(bouton("bouton_reessayer")->isVisible());
    EXPECT_EQ(sales::historique_ventes().size(), 1u);
    EXPECT_TRUE(contenu().vide());
    EXPECT_EQ(stock(coque), 9);
}

TEST_F(Caisse, SansImpressionAutomatiqueLeTicketEstSeulementEcrit) {
    // With automatic printing off, validating writes the PDF only; nothing goes to lp or xdg-open.
    config::IMPRIMER_TICKET_AUTO = false;
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    EXPECT_TRUE(fs::exists(config::TICKETS_DIR /
                           ("ticket_" + std::to_string(*vue.derniere_vente()) + ".pdf")));
    EXPECT_TRUE(commandes.appels("lp").empty());
    EXPECT_TRUE(commandes.appels("xdg-open").empty());
}

TEST_F(Caisse, Reimpression) {
    // With no sale recorded yet, reprinting has nothing to print and says so in a box.
    bouton("bouton_reimprimer")->click();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Aucun ticket");
    EXPECT_EQ(b[0].texte, "Aucune vente à réimprimer.");

    config::IMPRIMER_TICKET_AUTO = false;
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    // Drains any box from validation, so only the reprint's boxes are checked next.
    boites_vues();
    commandes.commande("lp", 1);  // printing fails: the copy is opened instead
    vue.reimprimer();
    // A reprint has its own _duplicata file. When lp fails, that file is opened instead, with no
    // box.
    fs::path recu = config::TICKETS_DIR /
                    ("ticket_" + std::to_string(*vue.derniere_vente()) + "_duplicata.pdf");
    EXPECT_THAT(commandes.appels("lp"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_THAT(commandes.appels("xdg-open"), ElementsAre(ElementsAre(recu.string())));
    EXPECT_TRUE(boites_vues().empty());

    // The receipt cannot be written: said in the strip, no box in the till.
    fs::remove_all(config::TICKETS_DIR);
    std::ofstream(config::TICKETS_DIR) << "x";
    vue.reimprimer();
    EXPECT_TRUE(boites_vues().empty());
    EXPECT_THAT(message(),
                ::testing::StartsWith("Ticket | Vente #" + std::to_string(*vue.derniere_vente()) +
                                      " enregistrée, ticket non imprimé : "));
}

TEST_F(Caisse, DetailsReimpressionEtVendeurVide) {
    // A seller stored as an empty string is shown as a dash, like a missing one.
    auto [id, total] = sales::finaliser_vente({{cable, 1, 1500}}, "Espèces", "");
    auto* d = new SaleDetailsDialog(&vue, id);
    d->open();
    EXPECT_EQ(d->findChildren<QLabel*>("infos").at(1)->text(), "Vendeur : —");
    // Each click prints the same duplicate again, and the dialog stays open.
    test::enfant<QPushButton>(d, "bouton_reimprimer")->click();
    test::enfant<QPushButton>(d, "bouton_reimprimer")->click();
    fs::path recu = config::TICKETS_DIR / ("ticket_" + std::to_string(id) + "_duplicata.pdf");
    EXPECT_THAT(commandes.appels("lp"),
                ElementsAre(ElementsAre(recu.string()), ElementsAre(recu.string())));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(boites_vues().empty());

    // Deleting the sale behind the open dialog makes the next reprint fail. The core's message is
    // shown in an error box.
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("DELETE FROM sale_items");
        cur.executer("DELETE FROM sales");
    });
    d->reimprimer();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].titre, "Erreur");
    EXPECT_EQ(b[0].texte, "Impression impossible : Vente introuvable.");
}

TEST_F(Caisse, F2ValideDepuisToutesLesSectionsDeLaFenetre) {
    // Built without a factory map, so its till section is a real POSView, as the cast checks. The
    // fixture's own view plays no part here.
    MainWindow fenetre(auth::Utilisateur{3, "awa", "vendeur", false});
    fenetre.show();
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    auto* caisse = dynamic_cast<POSView*>(fenetre.vue("caisse"));
    ASSERT_NE(caisse, nullptr);
    auto* scan = test::enfant<QLineEdit>(caisse, "entree_scan");
    test::taper(scan, QString::fromStdString(sku(coque)));
    QTest::keyClick(scan, Qt::Key_Return);
    // Focus outside the checkout.
    QTest::keyClick(test::enfant<QComboBox>(&fenetre, "menu_apparence"), Qt::Key_F2);
    // F2 pressed while the menu has focus still validates, because the till is the displayed
    // section, and no box opens.
    EXPECT_TRUE(boites_vues().empty());
    EXPECT_EQ(sales::historique_ventes().size(), 1u);
}

TEST_F(Caisse, AuClavierSeulement) {
    // Scan, Tab through the screen in its visual order, change a quantity, choose the
    // payment with the arrows, type the amount and validate: no mouse.
    EXPECT_EQ(vue.focusWidget(), scan());
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    std::vector<QString> ordre;
    // Nineteen Tab presses record the focus chain, which must follow the screen's visual order
    // from the scan entry to the reprint button.
    for (int i = 0; i < 19; ++i) {
        ordre.push_back(vue.focusWidget()->objectName());
        QTest::keyClick(vue.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_THAT(ordre, ElementsAre("entree_scan", "bouton_ajouter", "bouton_mouvement_caisse",
                                   "bouton_ouvrir_tiroir", "bouton_cloture", "table_panier",
                                   "bouton_plus", "bouton_moins", "bouton_retirer", "bouton_remise",
                                   "bouton_remise_ticket", "bouton_gros", "menu_paiement",
                                   "entree_recu", "bouton_ajouter_paiement", "liste_paiements",
                                   "bouton_valider", "bouton_vider", "bouton_reimprimer"));

    table()->setFocus();
    // After the two scans, Down then Up ends on the cover's row.
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Up);
    EXPECT_THAT(selection(), ElementsAre(coque));
    QTest::keyClick(table(), Qt::Key_Tab);
    ASSERT_EQ(vue.focusWidget(), bouton("bouton_plus"));
    // Space presses the focused button. Two presses take the cover from 1 to 3 because the
    // selection survives each refresh.
    QTest::keyClick(bouton("bouton_plus"), Qt::Key_Space);
    QTest::keyClick(bouton("bouton_plus"), Qt::Key_Space);  // the row stays selected
    EXPECT_EQ(contenu().entree(coque)->quantite, 3);

    paiement()->setFocus();
    // Two steps down from Espèces, past Mobile Money, reach Carte.
    QTest::keyClick(paiement(), Qt::Key_Down);
    QTest::keyClick(paiement(), Qt::Key_Down);
    EXPECT_EQ(paiement()->currentText(), "Carte");
    QTest::keyClick(paiement(), Qt::Key_Tab);
    ASSERT_EQ(vue.focusWidget(), montant_recu());
    // A card pays at most what is left: more is refused in the strip, nothing added.
    test::taper(montant_recu(), "10000");
    EXPECT_EQ(texte("label_monnaie"), "Dépasse le reste à payer");
    // Enter in the amount entry adds a payment; this one is over the total and refused.
    QTest::keyClick(montant_recu(), Qt::Key_Return);
    EXPECT_THAT(message(),
                ::testing::StartsWith("Paiement | Le paiement « Carte » de 10 000 FCFA"));
    EXPECT_TRUE(vue.paiements_saisis().empty());
    montant_recu()->clear();
    test::taper(montant_recu(), "9000");
    // 3 covers × 2 500 + 1 cable × 1 500 = 9 000, the exact total.
    QTest::keyClick(montant_recu(), Qt::Key_Return);  // Enter adds the payment
    EXPECT_EQ(texte("label_reste"), "Total couvert");
    // Once the total is covered, focus moves to the validate button, so Space finishes the sale as
    // a card payment.
    ASSERT_EQ(vue.focusWidget(), bouton("bouton_valider"));
    QTest::keyClick(bouton("bouton_valider"), Qt::Key_Space);
    ASSERT_TRUE(vue.derniere_vente());
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).vente->mode_paiement, "Carte");
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).vente->total, 9000);
}

TEST_F(Caisse, LaSelectionResteAuRafraichissement) {
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    selectionner(coque);
    // A change of quantity refreshes the whole cart: the selected line stays selected.
    bouton("bouton_plus")->click();
    EXPECT_EQ(rangee(coque)[3], "2");
    EXPECT_THAT(selection(), ElementsAre(coque));
    // A scan selects the line it raised.
    scanner(QString::fromStdString(sku(cable)));
    EXPECT_EQ(rangee(cable)[3], "2");
    EXPECT_THAT(selection(), ElementsAre(cable));
    bouton("bouton_retirer")->click();
    EXPECT_THAT(test::ids(table()), ElementsAre(coque));
    EXPECT_TRUE(selection().empty());  // the selected line is gone
}

TEST_F(Caisse, ViderLePanierDemandeAvant) {
    // Emptying an empty cart asks nothing.
    bouton("bouton_vider")->click();  // nothing to lose: nothing asked
    EXPECT_TRUE(boites_vues().empty());
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    // The first pass answers no and the two articles stay; the second answers yes and the cart
    // empties. Focus returns to the scan entry either way.
    for (bool oui : {false, true}) {
        boites.repondre_oui_non(oui);
        bouton("bouton_vider")->click();
        auto b = boites_vues();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, Genre::oui_non);
        EXPECT_EQ(b[0].titre, "Vider le panier");
        EXPECT_EQ(b[0].texte, "Vider le panier de ses 2 article(s) ?");
        EXPECT_TRUE(b[0].non_par_defaut);
        EXPECT_EQ(contenu().vide(), oui);
        EXPECT_EQ(vue.focusWidget(), scan());
    }
}

TEST_F(Caisse, LaLigneScanneeEstMontreeEtSelectionnee) {
    // More lines than the table shows: each scan brings its line into view, selected.
    std::vector<std::string> skus;
    // Thirty more products with 5 in stock each make more rows than the table shows at this size.
    for (int i = 0; i < 30; ++i)
        skus.push_back(
            models::creer_produit("Article " + std::to_string(i), std::nullopt, "", "", 100, 200, 5)
                .second);
    vue.resize(900, 500);
    // A row counts as visible when its first cell lies wholly inside the viewport.
    auto visible = [&](std::int64_t id) {
        const QRect r = table()->visualRect(table()->model()->index(test::rang(table(), id), 0));
        return table()->viewport()->rect().contains(r);
    };
    std::vector<std::size_t> ordre(30);
    std::iota(ordre.begin(), ordre.end(), 0);
    ordre.insert(ordre.end(), {0, 29, 3});  // raised: the first line, the last, one between
    for (std::size_t i : ordre) {
        scanner(QString::fromStdString(skus[i]));
        const std::int64_t id = models::chercher_code(skus[i])->produit.id;
        EXPECT_THAT(selection(), ElementsAre(id)) << i;
        EXPECT_TRUE(visible(id)) << i;
    }
    // The last product was scanned twice, so its single line holds 2.
    EXPECT_EQ(contenu().entree(models::chercher_code(skus[29])->produit.id)->quantite, 2);
}

TEST_F(Caisse, ToutTientSurUnEcranDe1024Par640) {
    MainWindow fenetre(auth::Utilisateur{3, "awa", "vendeur", false});
    fenetre.resize(1024, 640);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    auto* caisse = fenetre.vue("caisse");
    auto* entree = test::enfant<QLineEdit>(caisse, "entree_scan");
    test::taper(entree, QString::fromStdString(sku(coque)));
    QTest::keyClick(entree, Qt::Key_Return);
    test::taper(entree, "XYZ-404");  // the strip shown too: the tallest the till gets
    QTest::keyClick(entree, Qt::Key_Return);
    ASSERT_TRUE(test::enfant<QWidget>(caisse, "bandeau")->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(fenetre.size(), QSize(1024, 640));  // not pushed taller by the till
    // Each control must be unclipped: the bounds of its visible region equal its whole rect.
    for (const char* nom : {"entree_scan", "bouton_ajouter", "bouton_mouvement_caisse",
                            "bouton_ouvrir_tiroir", "bouton_cloture", "table_panier", "bouton_plus",
                            "bouton_moins", "bouton_retirer", "zone_paiement"}) {
        auto* w = test::enfant<QWidget>(caisse, nom);
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << nom << " coupé";
    }
    // The payments panel scrolls to whatever control takes the keyboard.
    auto* valider = test::enfant<QWidget>(caisse, "bouton_valider");
    // The validate button may sit below the fold. Giving it focus must scroll the payments panel
    // until it is shown whole.
    valider->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(valider->visibleRegion().boundingRect(), valider->rect());
}

// --- The till at the scanner's pace -------------------------------------------------

TEST_F(Caisse, UnScanApresChaqueActionEtChaqueAvertissementEstAjoute) {
    // The scanner types into whatever has the focus: after any action it is the entry.
    const QString code = QString::fromStdString(sku(coque));
    scanner(code);
    // Each action runs with the cover selected. Afterwards focus must be back on the entry, so one
    // more scan adds exactly one article and clears any warning.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"clic sur une ligne",
         [&] {
             QRect r = table()->visualRect(table()->model()->index(0, 1));
             QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
         }},
        {"＋ Qté", [&] { QTest::mouseClick(bouton("bouton_plus"), Qt::LeftButton); }},
        {"－ Qté", [&] { QTest::mouseClick(bouton("bouton_moins"), Qt::LeftButton); }},
        {"code inconnu", [&] { scanner("XYZ-404"); }},
        {"rupture", [&] { scanner(QString::fromStdString(sku(chargeur))); }},
        {"Retirer", [&] { QTest::mouseClick(bouton("bouton_retirer"), Qt::LeftButton); }},
        {"Vider",
         [&] {
             boites.repondre_oui_non(true);
             QTest::mouseClick(bouton("bouton_vider"), Qt::LeftButton);
         }},
    };
    for (const auto& [nom, action] : actions) {
        const std::int64_t avant = contenu().articles();
        selectionner(coque);
        action();
        const std::int64_t apres_action = contenu().articles();
        EXPECT_EQ(vue.focusWidget(), scan()) << nom;
        scanner(code);
        EXPECT_EQ(contenu().articles(), apres_action + 1) << nom << " (avant " << avant << ")";
        EXPECT_EQ(message(), "") << nom;  // the next scan clears the strip
    }
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);  // only "Vider" asked
    EXPECT_EQ(b[0].genre, Genre::oui_non);
}

TEST_F(Caisse, PlusieursUnitesParScan) {
    // The n* prefix works before an SKU and before a maker code.
    scanner(QString::fromStdString("3*" + sku(coque)));
    EXPECT_EQ(contenu().entree(coque)->quantite, 3);
    scanner("2*6001234567890");  // a maker's code
    EXPECT_EQ(contenu().entree(coque)->quantite, 5);
    // Capped by the stock, with the warning.
    scanner(QString::fromStdString("9999*" + sku(cable)));
    EXPECT_EQ(contenu().entree(cable)->quantite, 2);
    EXPECT_EQ(message(), "Stock | Stock maximum atteint pour « Câble USB-C » (2).");
    // A count of 0, a count of 10000, or no count at all is not read as a count. The whole text is
    // then looked up as a code and not found.
    for (const char* refuse : {"0*6001234567890", "10000*6001234567890", "*6001234567890"}) {
        scanner(refuse);
        EXPECT_EQ(texte("message_titre"), "Introuvable") << refuse;
    }
    // 5 covers and 2 cables.
    EXPECT_EQ(contenu().articles(), 7);
    // A stored code that looks like a count is read as that code.
    auto etoile = models::creer_produit("Lot", std::nullopt, "", "", 100, 200, 5, std::nullopt,
                                        std::nullopt, "2*6001234567890")
                      .first;
    // The exact stored code wins over the count reading: one unit of the Lot, and the cover is
    // untouched.
    scanner("2*6001234567890");
    EXPECT_EQ(contenu().entree(etoile)->quantite, 1);
    EXPECT_EQ(contenu().entree(coque)->quantite, 5);
}

TEST_F(Caisse, QuantiteTapee) {
    scanner(QString::fromStdString(sku(coque)));
    scanner(QString::fromStdString(sku(cable)));
    selectionner(coque);
    struct Cas {
        std::optional<QString> saisie;
        std::int64_t quantite;
        const char* message;
    };
    // Cases run in order on the selected cover. 4 is accepted; 50 is capped at the stock of 10; 0
    // and text are refused, keeping 10; no answer changes nothing; padded 2 is accepted.
    const Cas cas[] = {
        {QString("4"), 4, ""},
        {QString("50"), 10, "Stock | Stock maximum atteint pour « Coque silicone » (10)."},
        {QString("0"), 10, "Quantité | La quantité doit être au moins 1."},
        {QString("abc"), 10, "Quantité | La quantité doit être au moins 1."},
        {std::nullopt, 10, ""},  // Escape
        {QString(" 2 "), 2, ""},
    };
    for (const Cas& c : cas) {
        boites.repondre_saisie(c.saisie);
        // F4 asks for the quantity of the selected line in an input box, then gives focus back to
        // the scan entry.
        QTest::keyClick(scan(), Qt::Key_F4);
        auto b = boites_vues();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, Genre::saisie);
        EXPECT_EQ(b[0].texte, "Quantité de « Coque silicone » :");
        EXPECT_EQ(contenu().entree(coque)->quantite, c.quantite);
        EXPECT_EQ(message(), c.message);
        EXPECT_THAT(selection(), ElementsAre(coque));
        EXPECT_EQ(vue.focusWidget(), scan());
    }
    // A double click on the quantity asks too; elsewhere on the row it does not.
    auto* m = table()->model();
    const int r = test::rang(table(), cable);
    boites.repondre_saisie(QString("1"));
    // A double click on the article column opens nothing.
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {},
                       table()->visualRect(m->index(r, ModelePanier::Article)).center());
    EXPECT_TRUE(boites_vues().empty());
    // The single click selects the cable's row first, so the double click on its quantity asks for
    // the cable and sets it to 1.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                      table()->visualRect(m->index(r, ModelePanier::Quantite)).center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {},
                       table()->visualRect(m->index(r, ModelePanier::Quantite)).center());
    EXPECT_EQ(boites_vues().size(), 1u);
    EXPECT_EQ(contenu().entree(cable)->quantite, 1);
}

TEST_F(Caisse, EspecesInsuffisantesRefuseesEtComptesArrondis) {
    scanner(QString::fromStdString(sku(coque)));
    // 2 000 in cash against 2 500 is refused, 500 short; the cart and the focus stay.
    test::taper(montant_recu(), "2000");
    QTest::keyClick(scan(), Qt::Key_F2);
    EXPECT_EQ(message(), "Paiement | Montant reçu insuffisant : il manque 500 FCFA.");
    EXPECT_TRUE(sales::historique_ventes().empty());
    EXPECT_EQ(contenu().articles(), 1);
    EXPECT_EQ(vue.focusWidget(), scan());

    // Two decimals: 0.10 + 0.20 paid with 0.30 is paid exactly.
    config::DECIMALES = 2;
    // vider asks before emptying a cart that is not empty. The queued yes is used, and that box is
    // the one counted at the end.
    boites.repondre_oui_non(true);
    vue.vider();
    auto dix = models::creer_produit("Pastille", std::nullopt, "", "", 0.05, 0.1, 5);
    auto vingt = models::creer_produit("Sachet", std::nullopt, "", "", 0.1, 0.2, 5);
    scanner(QString::fromStdString(dix.second));
    scanner(QString::fromStdString(vingt.second));
    // 0.10 + 0.20 paid with 0.30 gives 0.00 change and success, not a tiny shortfall.
    montant_recu()->setText("0.30");
    EXPECT_EQ(texte("label_monnaie"), "Monnaie : 0.00 FCFA");
    EXPECT_EQ(role("label_monnaie"), "succes");
    bouton("bouton_valider")->click();
    EXPECT_EQ(message(), "");
    ASSERT_EQ(sales::historique_ventes().size(), 1u);
    EXPECT_EQ(texte("resultat_monnaie"), "0.00 FCFA");
    ASSERT_EQ(boites_vues().size(), 1u);  // the question before emptying the cart
}

TEST_F(Caisse, F2AilleursMontreLaCaisseSansRienEnregistrer) {
    // With a shop name set, the admin's window opens on the till rather than on the settings
    // greeting.
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    caisse::ouvrir_session("admin", 0);
    MainWindow fenetre(auth::Utilisateur{1, "admin", "admin", false});
    fenetre.show();
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    auto* caisse = fenetre.vue("caisse");
    ASSERT_NE(caisse, nullptr);
    auto* entree = test::enfant<QLineEdit>(caisse, "entree_scan");
    test::taper(entree, QString::fromStdString(sku(coque)));
    QTest::keyClick(entree, Qt::Key_Return);
    test::enfant<QPushButton>(&fenetre, "section_produits")->click();
    // From another section, F2 only brings the till back. Nothing is recorded until F2 is pressed
    // again with the cart on screen.
    QTest::keyClick(fenetre.focusWidget() ? fenetre.focusWidget() : &fenetre, Qt::Key_F2);
    EXPECT_EQ(fenetre.section_affichee(), "caisse");
    EXPECT_TRUE(caisse->isVisible());
    EXPECT_TRUE(sales::historique_ventes().empty());
    EXPECT_TRUE(boites_vues().empty());
    QTest::keyClick(entree, Qt::Key_F2);  // now the cart is seen
    EXPECT_EQ(sales::historique_ventes().size(), 1u);
}

TEST_F(Caisse, DeconnexionAvecUnPanierDemandee) {
    MainWindow fenetre(auth::Utilisateur{3, "awa", "vendeur", false});
    int deconnexions = 0, fermetures = 0;
    QObject::connect(&fenetre, &MainWindow::deconnexion, [&] { ++deconnexions; });
    QObject::connect(&fenetre, &MainWindow::fermee, [&] { ++fermetures; });
    fenetre.show();
    auto* caisse = fenetre.vue("caisse");
    auto* entree = test::enfant<QLineEdit>(caisse, "entree_scan");
    for (int i = 0; i < 2; ++i) {
        test::taper(entree, QString::fromStdString(sku(coque)));
        QTest::keyClick(entree, Qt::Key_Return);
    }
    auto* sortie = test::enfant<QPushButton>(&fenetre, "bouton_deconnexion");
    // Both logout and close ask before dropping a cart. Answering no keeps the window and the
    // cart, and emits neither signal.
    boites.repondre_oui_non(false);
    sortie->click();
    fenetre.close();  // answered "Non" too: nothing queued
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].genre, Genre::oui_non);
    EXPECT_EQ(b[0].texte, "Le panier contient 2 article(s). Le vider et quitter ?");
    EXPECT_TRUE(b[0].non_par_defaut);
    EXPECT_TRUE(fenetre.isVisible());
    EXPECT_EQ(deconnexions + fermetures, 0);
    EXPECT_EQ(dynamic_cast<POSView*>(caisse)->contenu().articles(), 2);

    // Answering yes empties the cart without recording a sale, then logs out.
    boites.repondre_oui_non(true);
    sortie->click();
    EXPECT_EQ(deconnexions, 1);
    EXPECT_TRUE(dynamic_cast<POSView*>(caisse)->contenu().vide());
    EXPECT_TRUE(sales::historique_ventes().empty());
}

TEST_F(Caisse, ReimpressionApresUneNouvelleConnexionEnDuplicata) {
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    boites_vues();
    const std::int64_t id = *vue.derniere_vente();
    const fs::path recu = config::TICKETS_DIR / ("ticket_" + std::to_string(id) + ".pdf");
    auto lignes = [&] {
        std::vector<std::string> r;
        for (const auto& page : test::lire_pdf(recu))
            for (const auto& l : page.lignes)
                r.push_back(l.texte);
        return r;
    };
    // The first receipt carries no duplicate mark.
    EXPECT_THAT(lignes(), ::testing::Not(::testing::Contains("DUPLICATA")));

    // Another login: a new checkout, which never recorded a sale itself.
    POSView autre(nullptr, auth::Utilisateur{4, "binta", "vendeur", false});
    test::enfant<QPushButton>(&autre, "bouton_reimprimer")->click();
    EXPECT_TRUE(boites_vues().empty());
    // lp was called twice: for the sale's receipt and for the duplicate.
    EXPECT_EQ(commandes.appels("lp").size(), 2u);
    // The copy has its own file; the receipt first printed is left as it was.
    EXPECT_THAT(lignes(), ::testing::Not(::testing::Contains("DUPLICATA")));
    auto pages =
        test::lire_pdf(config::TICKETS_DIR / ("ticket_" + std::to_string(id) + "_duplicata.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const auto& l = pages[0].lignes;
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0].texte, "MA BOUTIQUE");
    auto d = std::find_if(l.begin(), l.end(), [](const auto& x) { return x.texte == "DUPLICATA"; });
    ASSERT_NE(d, l.end());
    EXPECT_LT(d - l.begin(), 4);  // under the shop's header, before the ticket number
    // The mark is centred within 2 points of half the page width.
    EXPECT_NEAR(d->centre(), pages[0].largeur / 2, 2.0);
}

TEST_F(Caisse, TicketNonImprimeReessaye) {
    // Both printing and opening fail, so the sale leaves a warning with a retry button.
    commandes.commande("lp", 1);
    commandes.commande("xdg-open", 1);
    scanner(QString::fromStdString(sku(coque)));
    vue.valider();
    boites_vues();
    const std::int64_t id = *vue.derniere_vente();
    EXPECT_THAT(message(), ::testing::StartsWith("Ticket | Vente #" + std::to_string(id) +
                                                 " enregistrée, ticket non imprimé : "));
    ASSERT_TRUE(bouton("bouton_reessayer")->isVisible());
    commandes.commande("lp");  // the printer is back
    // Once lp works again, the retry prints and clears the strip, recording no second sale.
    bouton("bouton_reessayer")->click();
    EXPECT_EQ(commandes.appels("lp").size(), 2u);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(sales::historique_ventes().size(), 1u);
    EXPECT_EQ(vue.focusWidget(), scan());
}

namespace {

// The return dialog's spin boxes and "remis en stock" checks, one per sale line.
std::vector<QSpinBox*> quantites(ReturnDialog* d) {
    // Tests index these by sale line: element 0 is the first line of the sale.
    auto l = d->findChildren<QSpinBox*>("quantite_retour");
    return {l.begin(), l.end()};
}
std::vector<QCheckBox*> en_stock(ReturnDialog* d) {
    auto l = d->findChildren<QCheckBox*>("remis_en_stock");
    return {l.begin(), l.end()};
}
QString total_retour(ReturnDialog* d) {
    return test::enfant<QLabel>(d, "label_total_retour")->text();
}

}  // namespace

TEST_F(Caisse, RetourDUneLigneDepuisLeTicketScanne) {
    // Two covers at 2 500 and one cable at 1 500, sold in cash.
    auto [id, total] =
        sales::finaliser_vente({{coque, 2, 2500}, {cable, 1, 1500}}, "Espèces", "awa");
    scanner(QString("VENTE-%1").arg(id));
    auto* details = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(test::enfant<QLabel>(details, "retour_complet")->isHidden());
    auto* bouton_retour = test::enfant<QPushButton>(details, "bouton_retour");
    EXPECT_EQ(bouton_retour->text(), "Retour…");
    bouton_retour->click();
    auto* d = test::fenetre_visible<ReturnDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isModal());

    auto q = quantites(d);
    ASSERT_EQ(q.size(), 2u);
    // Each spin box is capped at the quantity sold on its line, and every line starts marked to go
    // back into stock.
    EXPECT_EQ(q[0]->maximum(), 2);
    EXPECT_EQ(q[1]->maximum(), 1);
    for (QCheckBox* c : en_stock(d))
        EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(total_retour(d), "Total remboursé : 0 FCFA");
    // Raised past what was sold: held at the sold quantity, the total follows.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(q[0], Qt::Key_Up);
    EXPECT_EQ(q[0]->value(), 2);
    EXPECT_EQ(total_retour(d), "Total remboursé : 5 000 FCFA");
    QTest::keyClick(q[0], Qt::Key_Down);
    EXPECT_EQ(total_retour(d), "Total remboursé : 2 500 FCFA");
    auto* mode = test::enfant<QComboBox>(d, "menu_remboursement");
    EXPECT_EQ(mode->currentText(), "Espèces");
    mode->setCurrentText("Carte");
    // The reason is stored without its surrounding spaces.
    test::taper(test::enfant<QLineEdit>(d, "entree_motif"), "  Mauvais modèle ");
    const std::int64_t stock_coque = stock(coque), stock_cable = stock(cable);
    test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(boites_vues().empty());

    EXPECT_EQ(stock(coque), stock_coque + 1);
    EXPECT_EQ(stock(cable), stock_cable);
    const retours::EtatRetours etat = retours::etat_retours(id);
    ASSERT_EQ(etat.nb_retours, 1);
    EXPECT_EQ(etat.lignes[0].deja_retourne, 1);
    EXPECT_EQ(etat.lignes[1].deja_retourne, 0);
    const auto lp = commandes.appels("lp");
    ASSERT_EQ(lp.size(), 1u);
    ASSERT_EQ(lp[0].size(), 1u);
    // The return's id is taken from the printed file's stem, after a 7-character prefix.
    const std::int64_t rid = std::stoll(fs::path(lp[0][0]).stem().string().substr(7));
    const retours::DetailRetour r = retours::detail_retour(rid);
    ASSERT_TRUE(r.retour);
    EXPECT_EQ(r.retour->sale_id, id);
    EXPECT_EQ(r.retour->vendeur, "awa");
    EXPECT_EQ(r.retour->mode_remboursement, "Carte");
    EXPECT_EQ(r.retour->motif, "Mauvais modèle");

    // The printed return receipt, read back.
    auto pages = test::lire_pdf(lp[0][0]);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> lignes;
    for (const auto& l : pages[0].lignes)
        lignes.push_back(l.texte);
    const std::string ref = "VENTE-" + std::to_string(id);
    EXPECT_THAT(lignes, ::testing::IsSupersetOf(std::vector<std::string>{
                            "RETOUR R-" + std::to_string(rid) + " — vente #" + std::to_string(id),
                            "Vendeur: awa", "Vente d'origine : " + ref, "Coque silicone -2 500",
                            "TOTAL REMBOURSÉ: -2 500 FCFA", "Remboursement: Carte"}));
    // Only returned lines appear on the receipt; the cable was not returned.
    for (const std::string& l : lignes)
        EXPECT_EQ(l.find("Câble"), std::string::npos);

    // The sale is not fully returned; a second return offers only what remains.
    EXPECT_TRUE(test::enfant<QLabel>(details, "retour_complet")->isHidden());
    EXPECT_TRUE(bouton_retour->isEnabled());
    bouton_retour->click();
    d = test::fenetre_visible<ReturnDialog>();
    ASSERT_NE(d, nullptr);
    // One of the 2 covers is already returned, so only 1 is still offered.
    EXPECT_EQ(quantites(d)[0]->maximum(), 1);
    EXPECT_EQ(d->findChildren<QLabel*>("deja_retourne").at(0)->text(), "1");
    // Nothing chosen: refused, the dialog stays.
    test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_EQ(b[0].texte, "Aucun article à retourner.");
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(retours::etat_retours(id).nb_retours, 1);
}

TEST_F(Caisse, VenteEntierementRetourneeEtTicketNonImprime) {
    auto [id, total] = sales::finaliser_vente({{coque, 1, 2500}, {cable, 1, 1500}}, "Carte", "");
    auto* details = new SaleDetailsDialog(&vue, id, vue.current_user());
    details->open();
    test::enfant<QPushButton>(details, "bouton_retour")->click();
    auto* d = test::fenetre_visible<ReturnDialog>();
    ASSERT_NE(d, nullptr);
    auto q = quantites(d);
    q[0]->setValue(1);
    q[1]->setValue(1);
    en_stock(d)[1]->setChecked(false);  // the cable is faulty
    // 1 cover at 2 500 + 1 cable at 1 500 = 4 000 refunded, even though the cable is kept out of
    // stock.
    EXPECT_EQ(total_retour(d), "Total remboursé : 4 000 FCFA");
    const std::int64_t stock_coque = stock(coque), stock_cable = stock(cable);
    // The receipt cannot be written: the return stays recorded and the box says so.
    fs::remove_all(config::TICKETS_DIR);
    std::ofstream(config::TICKETS_DIR) << "x";
    // The return is recorded before its receipt. The write failure shows in an error box that
    // names the recorded return.
    test::enfant<QPushButton>(d, "bouton_valider_retour")->click();
    EXPECT_FALSE(d->isVisible());
    auto b = boites_vues();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].genre, Genre::erreur);
    EXPECT_THAT(b[0].texte.toStdString(),
                ::testing::MatchesRegex("Retour R-[0-9]+ enregistré, .*"));
    // Only the cover, still checked, goes back into stock.
    EXPECT_EQ(stock(coque), stock_coque + 1);
    EXPECT_EQ(stock(cable), stock_cable);
    EXPECT_TRUE(retours::etat_retours(id).entierement_retournee());

    // The details window says so at once, and when opened again.
    auto* complet = test::enfant<QLabel>(details, "retour_complet");
    EXPECT_FALSE(complet->isHidden());
    EXPECT_EQ(complet->text(), "Vente entièrement retournée.");
    EXPECT_FALSE(test::enfant<QPushButton>(details, "bouton_retour")->isEnabled());
    details->close();
    scanner(QString("VENTE-%1").arg(id));
    details = test::fenetre_visible<SaleDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(test::enfant<QLabel>(details, "retour_complet")->isVisible());
    EXPECT_FALSE(test::enfant<QPushButton>(details, "bouton_retour")->isEnabled());
}

TEST_F(Caisse, RetourReserveAuxComptesDeCaisse) {
    auto [id, total] = sales::finaliser_vente({{coque, 1, 2500}}, "Carte", "");
    struct Cas {
        std::string role;
        bool bouton;
    };
    // The admin and vendeur roles get the return button; an empty role gets none.
    for (const Cas& c : {Cas{"admin", true}, Cas{"vendeur", true}, Cas{"", false}}) {
        auto* details = new SaleDetailsDialog(&vue, id, auth::Utilisateur{1, "x", c.role, false});
        EXPECT_EQ(details->findChild<QPushButton*>("bouton_retour") != nullptr, c.bouton) << c.role;
        details->close();
    }
}

TEST_F(Caisse, UnCodeEnDoubleDUneAncienneBaseEstSignaleDansLeBandeau) {
    // An older release let two products share a maker code: the lowest id is taken. (The
    // update archives such doubles; the code's other standard forms can still meet.)
    db::db_cursor([&](db::Curseur& cur) {
        // Dropping this unique index lets a second product take the same maker code.
        cur.script("DROP INDEX ux_products_code_actif");
        cur.executer("UPDATE products SET code_barres = '6001234567890' WHERE id = ?", cable);
    });
    scanner("6001234567890");
    EXPECT_EQ(contenu().articles(), 1);
    // The lower id, the cover, is taken, and the strip names it with its SKU.
    EXPECT_EQ(contenu().entrees().front().produit.id, coque);
    EXPECT_EQ(message(), "Code en double | 2 produits portent ce code : « Coque silicone » (" +
                             sku(coque) + ") a été pris.");
    EXPECT_TRUE(boites_vues().empty());

    // A code carried once says nothing.
    scanner(QString::fromStdString(sku(cable)));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(contenu().articles(), 2);
}
