/*
 * Tests a till whose store is shared with other tills. The fixture creates a charger with a single
 * unit in stock and a cable with five, opens the cashier's session and shows the view. One test
 * sells the last charger through the sales layer behind the till's back, then checks that F2
 * refuses the cart, keeps it, and accepts it once the charger line is removed. The other points
 * the connection setting at an unreachable server, checks the banner and that the cart is kept,
 * then clears the setting and waits for the till to recover on its own before selling.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/config.h"
#include "base/horloge.h"
#include "core/caisse.h"
#include "core/sales.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/fausses_commandes.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_view.h"

using namespace ui;
using test::compter;

namespace {

// A till on a store other tills share: what it says when another one sold the last unit,
// and when the server stops answering.
class CaisseEnReseau : public test::AvecBase {
protected:
    CaisseEnReseau() : commandes(maison.chemin() / "bin") {
        horloge::fixer("2026-05-10T09:00:00");
        commandes.commande("lp");
        commandes.commande("xdg-open");
        auto [id, sku] =
            models::creer_produit("Chargeur rapide", std::nullopt, "", "", 1800, 2500, 1);
        chargeur = id;
        chargeur_sku = sku;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 5).second;
        caisse::ouvrir_session("awa", 10000);
        vue.show();
        vue.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&vue));
        vue.on_show();
    }
    ~CaisseEnReseau() override {
        // The connection setting is cleared here too, so a test that fails while the server is
        // unreachable does not leave later tests pointing at it.
        config::BASE.clear();
        horloge::liberer();
    }
    // Types into the scan entry directly rather than the focused widget, so scanning works
    // wherever focus has gone.
    void scanner(const std::string& code) {
        auto* scan = test::enfant<QLineEdit>(&vue, "entree_scan");
        test::taper(scan, QString::fromStdString(code));
        QTest::keyClick(scan, Qt::Key_Return);
    }
    void f2() { QTest::keyClick(vue.focusWidget(), Qt::Key_F2); }
    std::string message() {
        if (!test::enfant<QWidget>(&vue, "bandeau")->isVisible())
            return "";
        return (test::enfant<QLabel>(&vue, "message_titre")->text() + " | " +
                test::enfant<QLabel>(&vue, "message")->text())
            .toStdString();
    }

    toolkit::boites::Automate boites;
    test::FaussesCommandes commandes;
    std::int64_t chargeur = 0;
    std::string chargeur_sku, cable;
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

TEST_F(CaisseEnReseau, LeDernierArticleVenduSurUneAutreCaisseEstRefuseEtLePanierGarde) {
    scanner(chargeur_sku);
    scanner(cable);
    // Meanwhile another till sells the last charger.
    sales::finaliser_vente({{chargeur, 1, 2500.0}}, "Espèces", "kofi");

    f2();
    EXPECT_EQ(message(),
              "Vente refusée | Stock insuffisant pour « Chargeur rapide » : vendu sur une autre "
              "caisse.");
    // The refused cart keeps both lines, and the only sale in the table is the other till's.
    ASSERT_EQ(vue.contenu().entrees().size(), 2u);
    EXPECT_FALSE(vue.derniere_vente());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 1);

    // The line changed, F2 again records the rest of the cart.
    auto* table = test::enfant<QAbstractItemView>(&vue, "table_panier");
    table->setCurrentIndex(table->model()->index(0, 0));
    test::enfant<QPushButton>(&vue, "bouton_retirer")->click();
    ASSERT_EQ(vue.contenu().entrees().size(), 1u);
    f2();
    ASSERT_TRUE(vue.derniere_vente()) << message();
    EXPECT_EQ(sales::detail_vente(*vue.derniere_vente()).lignes.at(0).nom, "Câble USB-C");
    // The refusal appears in the banner only, never as a dialog box.
    EXPECT_TRUE(boites.affichees().empty());
}

TEST_F(CaisseEnReseau, ServeurInjoignableLePanierEstGardePuisLaVentePasseAuRetour) {
    scanner(cable);
    // The store is a server that no longer answers (its socket folder is gone).
    config::BASE = "postgresql://kim:secret@/boutique?host=/nonexistent/vimarda-serveur";
    const std::string banniere =
        "Serveur | Serveur injoignable (/nonexistent/vimarda-serveur) : ventes impossibles, le "
        "panier est gardé.";
    f2();
    EXPECT_EQ(message(), banniere);
    // The view flags the lost server, and the cart is not cleared.
    EXPECT_TRUE(vue.serveur_perdu());
    EXPECT_EQ(vue.contenu().entrees().size(), 1u);
    f2();  // refused again, the banner stays
    EXPECT_EQ(message(), banniere);
    // The banner shows only the socket path, never the password part of the connection setting.
    EXPECT_EQ(message().find("secret"), std::string::npos);

    // The server is back: the till finds it by itself and the banner goes.
    config::BASE.clear();
    // Polls until the view drops the flag, allowing up to three reconnection delays.
    QTRY_VERIFY_WITH_TIMEOUT(!vue.serveur_perdu(), 3 * POSView::DELAI_RECONNEXION_MS);
    EXPECT_EQ(message(), "");
    f2();
    ASSERT_TRUE(vue.derniere_vente()) << message();
    // One sale in the table: the refused attempts recorded nothing.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sales"), 1);
    EXPECT_TRUE(vue.contenu().vide());
    EXPECT_TRUE(boites.affichees().empty());
}

}  // namespace
