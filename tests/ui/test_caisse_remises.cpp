/*
 * Keyboard-driven till tests for discounts. The fixture freezes the clock, records calls to lp and
 * xdg-open, creates one product and an administrator account, opens the cashier's session and
 * shows an active POSView. The first test gives a line discount with F9, has an administrator
 * authorise it in the panel, then checks the recorded sale and the printed receipt. The second
 * sets a wholesale price and switches it on with F10, rejects an invalid ticket-wide discount from
 * Shift+F9, and switches back to retail.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/horloge.h"
#include "core/caisse.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "database/models.h"
#include "support/fausses_commandes.h"
#include "support/lecteurs.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_view.h"

using namespace ui;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// A cashier's till, driven by keyboard only; "patron" is the shop's administrator.
class CaisseRemises : public test::AvecBase {
protected:
    CaisseRemises() : commandes(maison.chemin() / "bin") {
        // The frozen clock keeps every date the till writes fixed; the destructor releases it so
        // later tests get the real time again.
        horloge::fixer("2026-05-10T09:00:00");
        // Calls to these commands are recorded under the test home's bin folder, so printing or
        // opening a file never reaches the system.
        commandes.commande("lp");
        commandes.commande("xdg-open");
        test::compte("patron", "admin", "secret1");
        // Returns the product's id and SKU; 2500 is the retail price the table shows, and the last
        // argument is the stock.
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10);
        // The session opens with 0 as its second argument.
        caisse::ouvrir_session("awa", 0);
        vue.show();
        vue.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&vue));
        // on_show is called after the window is active, so the scan entry can take focus before
        // any keystroke is sent.
        vue.on_show();
    }
    ~CaisseRemises() override { horloge::liberer(); }

    // Every keystroke goes to whichever widget holds focus, so each step also tests where focus
    // moves.
    QWidget* focus() { return vue.focusWidget(); }
    void touche(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(focus(), k, m);
    }
    void taper(const QString& t) { test::taper(focus(), t); }
    QString texte(const char* nom) { return test::enfant<QLabel>(&vue, nom)->text(); }
    bool visible(const char* nom) { return test::enfant<QWidget>(&vue, nom)->isVisible(); }
    // An empty string means the banner is hidden, which lets tests compare against "" to assert
    // that no message is shown.
    std::string message() {
        return visible("bandeau")
                   ? (texte("message_titre") + " | " + texte("message")).toStdString()
                   : "";
    }

    // Answers and records any dialog box, so later checks that nothing was shown fail if a box
    // opened.
    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::pair<std::int64_t, std::string> coque;
    // The view runs as a cashier account, which is why a discount needs an administrator's
    // authorisation.
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

TEST_F(CaisseRemises, UneRemiseAuClavierQuUnAdministrateurAutoriseDansLePanneau) {
    // Typing the SKU and pressing Return adds one unit of the product to the cart.
    taper(QString::fromStdString(coque.second));
    touche(Qt::Key_Return);
    touche(Qt::Key_F9);
    ASSERT_EQ(focus()->objectName(), "entree_remise");
    EXPECT_EQ(texte("titre_remise"), "Remise sur « Coque silicone »");
    // 10 % of 2 500 is 250, so the line shows -250 and a total of 2 250.
    taper("10 %");
    touche(Qt::Key_Return);
    EXPECT_EQ(focus()->objectName(), "entree_scan");
    // Columns: SKU, name, unit price, quantity, discount with its rate, line total.
    EXPECT_EQ(test::rangee(test::enfant<QAbstractItemView>(&vue, "table_panier"), coque.first),
              QStringList({QString::fromStdString(coque.second), "Coque silicone", "2 500", "1",
                           "-250 (10 %)", "2 250"}));
    EXPECT_EQ(texte("label_total"), "2 250 FCFA");
    EXPECT_THAT(texte("label_remise").toStdString(), HasSubstr("Avant remise : 2 500 FCFA"));

    // A cashier gives no discount alone: the panel asks for an administrator, F2 refuses.
    EXPECT_TRUE(visible("zone_autorisation"));
    EXPECT_THAT(texte("motif_autorisation").toStdString(), HasSubstr("(10 %)"));
    touche(Qt::Key_F2);
    EXPECT_THAT(message(), HasSubstr("Autorisation | La remise sur « Coque silicone »"));
    // F2 was refused, so no sale exists yet.
    EXPECT_EQ(sales::derniere_vente(), std::nullopt);
    ASSERT_EQ(focus()->objectName(), "entree_admin");

    taper("patron");
    touche(Qt::Key_Return);
    taper("faux");
    touche(Qt::Key_Return);
    // A wrong password must not close the panel or record the sale.
    EXPECT_EQ(message(), "Autorisation | Nom d'utilisateur ou mot de passe incorrect.");
    // The password field is emptied after a failure while the user name stays, so the next text
    // typed goes in as the new password.
    EXPECT_TRUE(test::enfant<QLineEdit>(&vue, "entree_admin_mdp")->text().isEmpty());
    taper("secret1");
    touche(Qt::Key_Return);
    EXPECT_FALSE(visible("zone_autorisation"));
    EXPECT_THAT(texte("label_remise").toStdString(), HasSubstr("Autorisée par patron"));

    touche(Qt::Key_F2);
    const std::optional<std::int64_t> id = sales::derniere_vente();
    ASSERT_TRUE(id) << message();
    // The stored sale keeps the authoriser and the discounted amounts: 2 500 − 250 = 2 250.
    const sales::DetailVente d = sales::detail_vente(*id);
    EXPECT_EQ(d.vente->remise_autorisee_par, "patron");
    EXPECT_DOUBLE_EQ(d.vente->total, 2250);
    EXPECT_DOUBLE_EQ(d.lignes.at(0).remise, 250);

    // The receipt as the customer reads it.
    std::vector<std::string> lignes;
    for (const test::PagePdf& page : test::lire_pdf(ticket::generer_ticket(*id)))
        for (const test::LignePdf& l : page.lignes)
            lignes.push_back(l.texte);
    EXPECT_THAT(lignes, Contains("Coque silicone 2 500"));
    EXPECT_THAT(lignes, Contains("Remise -250"));
    EXPECT_THAT(lignes, Contains("Total avant remise: 2 500 FCFA"));
    EXPECT_THAT(lignes, Contains("TOTAL: 2 250 FCFA"));
}

TEST_F(CaisseRemises, RemiseDuTicketEtGrosAuClavier) {
    // Sets a wholesale price of 2 000 next to the retail 2 500.
    models::modifier_produit(coque.first, {{"prix_gros", 2000.0}});
    // The "3*" prefix scans three units in one entry.
    taper(QString::fromStdString("3*" + coque.second));
    touche(Qt::Key_Return);
    touche(Qt::Key_F10);
    EXPECT_TRUE(test::enfant<QPushButton>(&vue, "bouton_gros")->isChecked());
    // Wholesale: 3 × 2 000 = 6 000.
    EXPECT_EQ(texte("label_total"), "6 000 FCFA");
    // Shift+F9 opens the discount for the whole ticket rather than for one line.
    touche(Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_EQ(focus()->objectName(), "entree_remise");
    taper("dix");
    touche(Qt::Key_Return);
    EXPECT_EQ(message(), "Remise | Remise : montant invalide.");
    // An invalid amount leaves focus in the entry so the cashier can correct it.
    EXPECT_EQ(focus()->objectName(), "entree_remise");
    // Escape closes the discount panel without applying anything, so the total stays at 6 000.
    touche(Qt::Key_Escape);
    EXPECT_FALSE(visible("zone_remise"));
    EXPECT_EQ(texte("label_total"), "6 000 FCFA");
    touche(Qt::Key_F10);  // back to retail prices
    // Retail: 3 × 2 500 = 7 500.
    EXPECT_EQ(texte("label_total"), "7 500 FCFA");
}

}  // namespace
