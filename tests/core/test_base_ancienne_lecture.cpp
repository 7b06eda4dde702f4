// The readers and writers address columns by name: a database migrated from an older
// release, whose added columns stand after the others, reads and records alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "core/inventory.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/base_ancienne.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

using ::testing::ElementsAre;

namespace {

// Each run builds the database of the older release given by the parameter; the suite is
// instantiated for releases 0 and 4 below.
class BaseAncienne : public test::AvecMaison, public ::testing::WithParamInterface<int> {};

TEST_P(BaseAncienne, LesLecteursLisentParNomApresMigration) {
    SEULEMENT_SUR_FICHIER("les fichiers des versions précédentes");
    const int version = GetParam();
    // The old file is written before init_db, so init_db meets the old layout and every read below
    // goes through the migrated database.
    test::construire_base_ancienne(config::DB_PATH, version);
    db::init_db();

    std::vector<std::string> skus;
    for (const auto& p : models::lister_produits())
        skus.push_back(p.sku + " " + p.categorie.value_or("-"));
    EXPECT_THAT(skus, ElementsAre("ACC-0003 -", "ACC-0001 Coques", "ACC-0002 Câbles"));

    auto coque = models::produit_par_code("ACC-0001");
    ASSERT_TRUE(coque);
    EXPECT_EQ(coque->nom, "Coque silicone");
    EXPECT_EQ(coque->modele_compatible, "iPhone 13");
    EXPECT_EQ(coque->quantite, 10);
    EXPECT_EQ(coque->marge, 700);
    EXPECT_FALSE(coque->code_barres);

    std::vector<std::string> alertes;
    for (const auto& p : models::produits_en_alerte())
        alertes.push_back(p.sku);
    EXPECT_THAT(alertes, ElementsAre("ACC-0003", "ACC-0002"));

    auto detail = sales::detail_vente(2);
    ASSERT_TRUE(detail.vente);
    EXPECT_EQ(detail.vente->total, 7500);
    EXPECT_EQ(detail.vente->mode_paiement, "Carte");
    // Only release 1 and later record a seller on this sale; on release 0 the migrated column
    // reads empty.
    EXPECT_EQ(detail.vente->vendeur,
              version >= 1 ? std::optional<std::string>("patron") : std::nullopt);
    ASSERT_EQ(detail.lignes.size(), 2u);
    EXPECT_EQ(detail.lignes[0].sku, "ACC-0002");
    EXPECT_EQ(detail.lignes[0].sous_total, 1500);
    EXPECT_EQ(detail.lignes[0].cout_unitaire, 0);  // recorded before costs were frozen
    EXPECT_EQ(detail.lignes[1].nom, "Chargeur 20W");

    std::vector<std::int64_t> ids;
    for (const auto& v : sales::historique_ventes())
        ids.push_back(v.id);
    // Sales come back newest first, sale 2 before sale 1.
    EXPECT_THAT(ids, ElementsAre(2, 1));

    auto mouvements = inventory::historique_mouvements(1);
    ASSERT_EQ(mouvements.size(), 2u);
    // Movements of product 1 also come newest first, and each carries the product's name.
    EXPECT_EQ(mouvements[0].motif, "Vente #1");
    EXPECT_EQ(mouvements[1].motif, "Stock initial");
    EXPECT_EQ(mouvements[1].produit, "Coque silicone");

    // Writing goes by name too: a new sale lands in the appended columns.
    auto [id, total] = sales::finaliser_vente({{1, 2, 2400}}, "Espèces", "awa");
    auto nouvelle = sales::detail_vente(id);
    EXPECT_EQ(nouvelle.vente->vendeur, "awa");
    // The cost is taken from the product when the sale is made: 1800 here, against 0 on the line
    // recorded by the old release.
    EXPECT_EQ(nouvelle.lignes.at(0).cout_unitaire, 1800);
    // The last argument is found again below through produit_par_code("123"); the SKU continues
    // the sequence after the three existing products.
    auto [pid, sku] = models::creer_produit("Support", 1, "", "", 0, 0, 0, std::nullopt, "", "123");
    EXPECT_EQ(sku, "ACC-0004");
    EXPECT_EQ(models::produit_par_code("123")->id, pid);
}

INSTANTIATE_TEST_SUITE_P(Versions, BaseAncienne, ::testing::Values(0, 4));

}  // namespace
