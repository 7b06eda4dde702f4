#include <gtest/gtest.h>

#include <string>

#include "core/fenetre_produits.h"
#include "database/models.h"
#include "support/espion_base.h"
#include "support/maison.h"

namespace {

// 25 products "P00" to "P24", created in reverse order of their names; every fifth is a
// "Coque".
class Fenetre : public test::AvecBase {
protected:
    Fenetre() {
        for (int i = 24; i >= 0; --i) {
            const std::string n = (i < 10 ? "P0" : "P") + std::to_string(i);
            ids[i] = models::creer_produit(i % 5 ? n : n + " Coque").first;
        }
    }
    std::int64_t ids[25] = {};
};

TEST_F(Fenetre, LesPagesSontLuesAuBesoinDansLOrdreDesNoms) {
    catalogue::FenetreProduits fenetre(10, 2);
    fenetre.recharger({});
    EXPECT_EQ(fenetre.nombre(), 25);
    EXPECT_EQ(fenetre.lectures(), 0);  // counting reads no row

    EXPECT_EQ(fenetre.produit(0)->id, ids[0]);
    EXPECT_EQ(fenetre.produit(9)->id, ids[9]);
    EXPECT_EQ(fenetre.lectures(), 1);
    EXPECT_EQ(fenetre.produit(24)->id, ids[24]);
    EXPECT_EQ(fenetre.produit(13)->id, ids[13]);  // a third page: the farthest one goes
    EXPECT_EQ(fenetre.lectures(), 3);
    EXPECT_EQ(fenetre.produit(20)->id, ids[20]);  // still held
    EXPECT_EQ(fenetre.lectures(), 3);
    EXPECT_EQ(fenetre.produit(1)->id, ids[1]);  // read again
    EXPECT_EQ(fenetre.lectures(), 4);
    EXPECT_EQ(fenetre.produit(25), nullptr);
    EXPECT_EQ(fenetre.produit(-1), nullptr);

    // Rows of products, read or not, to keep a selection across a reload.
    EXPECT_EQ(fenetre.ligne_de(ids[1]), 1);
    EXPECT_EQ(fenetre.ligne_de(ids[17]), 17);
    fenetre.recharger({"coque", std::nullopt, false});
    EXPECT_EQ(fenetre.nombre(), 5);
    EXPECT_EQ(fenetre.ligne_de(ids[15]), 3);
    EXPECT_EQ(fenetre.ligne_de(ids[16]), std::nullopt);
    EXPECT_EQ(fenetre.produit(4)->nom, "P20 Coque");
}

TEST_F(Fenetre, UnProduitSupprimeDepuisLeComptageNeFaitPasTomber) {
    catalogue::FenetreProduits fenetre(10);
    fenetre.recharger({});
    models::supprimer_produit(ids[24]);
    EXPECT_EQ(fenetre.nombre(), 25);
    EXPECT_NE(fenetre.produit(23), nullptr);
    EXPECT_EQ(fenetre.produit(24), nullptr);
}

// A reload reads in one scope what the screen shows next: the count, the kept product's
// row with the rows around it, and the rows on screen. Scrolling reads pages, never counts
// again, and rows held already open no scope.
TEST_F(Fenetre, UnRechargementLitToutEnUnScopeEtLeDefilementNeCompteJamais) {
    catalogue::FenetreProduits fenetre(10, 4);
    test::EspionBase espion;
    fenetre.recharger({}, {0, 4, ids[17], 2});
    EXPECT_EQ(espion.scopes(), 1);
    EXPECT_EQ(fenetre.nombre(), 25);
    EXPECT_EQ(fenetre.lectures(), 2);  // rows 0-4 and 15-19
    const auto comptages = espion.executions("COUNT(");
    EXPECT_EQ(fenetre.ligne_de(ids[17]), 17);
    ASSERT_NE(fenetre.lu(19), nullptr);
    EXPECT_EQ(fenetre.lu(19)->id, ids[19]);
    fenetre.lire(0, 9);
    EXPECT_EQ(espion.scopes(), 1);

    fenetre.lire(20, 24);
    EXPECT_EQ(fenetre.produit(24)->id, ids[24]);
    EXPECT_EQ(espion.scopes(), 2);
    EXPECT_EQ(espion.executions("COUNT("), comptages);

    // Fewer rows than the view's scroll: the last ones are read; a kept product the filter
    // leaves out has no row, asked for nothing more.
    espion.remise_a_zero();
    fenetre.recharger({"coque", std::nullopt, false}, {20, 24, ids[16], 5});
    EXPECT_EQ(espion.scopes(), 1);
    EXPECT_EQ(fenetre.nombre(), 5);
    ASSERT_NE(fenetre.lu(0), nullptr);
    EXPECT_EQ(fenetre.lu(4)->nom, "P20 Coque");
    EXPECT_EQ(fenetre.ligne_de(ids[16]), std::nullopt);
    EXPECT_EQ(espion.scopes(), 1);
}

}  // namespace
