#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "core/attente.h"
#include "core/caisse.h"
#include "database/models.h"
#include "support/maison.h"
#include "ui/attente_dialog.h"
#include "ui/essais_ecrans.h"
#include "ui/pos_view.h"

using namespace ui;
using Genre = toolkit::boites::Genre;

namespace {

class AttenteCaisse : public test::AvecBase {
protected:
    AttenteCaisse() {
        caisse::ouvrir_session("awa", 0);
        coque = models::creer_produit("Coque silicone", std::nullopt, "", "", 1800, 2500, 10).first;
        cable = models::creer_produit("Câble USB-C", std::nullopt, "", "", 900, 1500, 5).first;
        vue.show();
        vue.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&vue));
        vue.on_show();
    }

    QLineEdit* scan() { return test::enfant<QLineEdit>(&vue, "entree_scan"); }
    void scanner(std::int64_t id) {
        test::taper(scan(), QString::fromStdString(models::produit_par_id(id)->sku));
        QTest::keyClick(scan(), Qt::Key_Return);
    }
    std::string message() {
        auto* b = test::enfant<QWidget>(&vue, "bandeau");
        return b->isVisible() ? (test::enfant<QLabel>(&vue, "message_titre")->text() + " | " +
                                 test::enfant<QLabel>(&vue, "message")->text())
                                    .toStdString()
                              : "";
    }
    ParkedTicketsDialog* liste() {
        return vue.findChild<ParkedTicketsDialog*>("tickets_en_attente");
    }
    std::int64_t quantite(std::int64_t id) {
        const auto* e = vue.contenu().entree(id);
        return e ? e->quantite : 0;
    }

    toolkit::boites::Automate boites;
    std::int64_t coque = 0, cable = 0;
    POSView vue{nullptr, auth::Utilisateur{3, "awa", "vendeur", false}};
};

TEST_F(AttenteCaisse, MettreEnAttenteEtReprendreAuClavier) {
    scanner(coque);
    scanner(coque);
    scanner(cable);
    boites.repondre_saisie(QStringLiteral("Moussa"));
    QTest::keyClick(scan(), Qt::Key_F11);
    EXPECT_TRUE(vue.contenu().vide());
    EXPECT_EQ(message(),
              "En attente | « Moussa » mis en attente (3 article(s)) : F12 pour le "
              "reprendre.");
    EXPECT_TRUE(scan()->hasFocus());

    // The next customer buys a cable; meanwhile the case's price goes up.
    scanner(cable);
    models::modifier_produit(coque, {{"prix_vente", 2700.0}});

    // F12 with a cart in hand: it is parked in its turn, then Moussa's comes back.
    boites.repondre_oui_non(true);
    QTest::keyClick(scan(), Qt::Key_F12);
    ASSERT_TRUE(liste()) << message() << boites.relever().size();
    auto* table = test::enfant<QTreeView>(liste(), "table_tickets");
    EXPECT_EQ(liste()->focusWidget(), table);
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), "Moussa");
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), "awa");
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "Caisse 1");
    EXPECT_EQ(table->model()->index(0, 4).data().toString(), "6 500 FCFA");
    QTest::keyClick(table, Qt::Key_Return);

    auto vues = boites.relever();
    ASSERT_EQ(vues.size(), 2u);
    EXPECT_EQ(vues[0].genre, Genre::saisie);
    EXPECT_EQ(vues[1].texte.toStdString(),
              "Le panier en cours contient 1 article(s). Le mettre en attente pour reprendre ce "
              "ticket ?");
    EXPECT_EQ(quantite(coque), 2);
    EXPECT_EQ(quantite(cable), 1);
    EXPECT_DOUBLE_EQ(vue.contenu().total(), 6900);
    EXPECT_DOUBLE_EQ(vue.reglement().total(), 6900);
    EXPECT_EQ(message(),
              "Ticket « Moussa » repris | « Coque silicone » : prix passé de "
              "2 500 FCFA à 2 700 FCFA.");
    // The second customer's cable waits, without label.
    auto restants = attente::lister_tickets();
    ASSERT_EQ(restants.size(), 1u);
    EXPECT_EQ(restants[0].libelle, "");
    EXPECT_EQ(restants[0].articles, 1);

    // Escape leaves the list without taking anything.
    QTest::keyClick(scan(), Qt::Key_F12);
    ASSERT_TRUE(liste());
    QTest::keyClick(test::enfant<QTreeView>(liste(), "table_tickets"), Qt::Key_Escape);
    EXPECT_EQ(attente::nombre_tickets(), 1);
    EXPECT_EQ(quantite(coque), 2);
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(AttenteCaisse, RienAMettreNiAReprendreSeDitDansLeBandeau) {
    QTest::keyClick(scan(), Qt::Key_F11);
    EXPECT_EQ(message(), "En attente | Le panier est vide : il n'y a rien à mettre en attente.");
    QTest::keyClick(scan(), Qt::Key_F12);
    EXPECT_EQ(message(), "En attente | Aucun ticket en attente.");
    EXPECT_FALSE(liste());
    EXPECT_TRUE(boites.relever().empty());
}

TEST_F(AttenteCaisse, F5OuvreLesVentesDuJourDuCaissier) {
    QTest::keyClick(scan(), Qt::Key_F5);
    auto* d = vue.findChild<QDialog*>("fenetre_mes_ventes");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Mes ventes du jour");
    EXPECT_EQ(d->focusWidget(), test::enfant<QTreeView>(d, "table_historique"));
    EXPECT_EQ(test::enfant<QLineEdit>(d, "entree_caissier")->text(), "awa");
    d->close();
    EXPECT_TRUE(boites.relever().empty());
}

}  // namespace
