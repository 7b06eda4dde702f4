#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "database/db.h"
#include "database/models.h"
#include "base/horloge.h"
#include "support/comptage.h"
#include "support/maison.h"

using test::compter;
using ::testing::ElementsAre;

namespace {

class Catalogue : public test::AvecBase {
protected:
    // Products inserted in one scope, the way a large catalogue would already stand.
    static void inserer_produits(int n) {
        db::db_cursor([&](db::Curseur& cur) {
            const auto deja =
                cur.scalaire<std::int64_t>("SELECT COUNT(*) FROM products").value_or(0);
            for (auto i = deja + 1; i <= deja + n; ++i)
                cur.executer("INSERT INTO products (sku, nom) VALUES (?, ?)",
                             "X-" + std::to_string(i), "Produit " + std::to_string(i));
        });
    }

    static std::vector<std::string> noms(const std::vector<models::Produit>& produits) {
        std::vector<std::string> n;
        for (const auto& p : produits)
            n.push_back(p.nom);
        return n;
    }
};

TEST_F(Catalogue, GenererSkuNumeroteLeNombreDeProduitsPlusUn) {
    struct Cas {
        int produits;
        const char* attendu;
    };
    int deja = 0;
    for (Cas c : {Cas{0, "ACC-0001"}, Cas{41, "ACC-0042"}, Cas{9999, "ACC-10000"}}) {
        inserer_produits(c.produits - deja);
        deja = c.produits;
        EXPECT_EQ(models::generer_sku(), c.attendu) << c.produits << " produits";
    }
}

TEST_F(Catalogue, CreerProduitEcritLesValeursParDefautEtLeStockInitial) {
    horloge::fixer("2026-04-02T10:15:00");
    auto [id, sku] = models::creer_produit("Coque silicone", 1, "Acme", "iPhone 13", 1800, 2500, 3,
                                           std::nullopt, "", "");
    EXPECT_EQ(sku, "ACC-0001");
    auto p = models::produit_par_id(id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sku, "ACC-0001");
    EXPECT_EQ(p->seuil_alerte, 5);
    EXPECT_FALSE(p->code_barres);  // "" is stored as NULL
    EXPECT_FALSE(p->qr_path);
    EXPECT_EQ(p->date_creation, "2026-04-02T10:15:00");
    EXPECT_EQ(p->categorie, "Coques");
    EXPECT_EQ(p->quantite, 3);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE product_id = ? AND type = "
                      "'entree' AND quantite = 3 AND motif = 'Stock initial' AND date = ?",
                      id, std::string("2026-04-02T10:15:00")),
              1);

    // Empty brand and model stay empty text; a threshold of 0 stays 0; no stock, no movement.
    auto [id2, sku2] = models::creer_produit("Câble", std::nullopt, "", "", 0, 0, 0, 0);
    auto q = models::produit_par_id(id2);
    EXPECT_EQ(q->marque, "");
    EXPECT_EQ(q->modele_compatible, "");
    EXPECT_EQ(q->seuil_alerte, 0);
    EXPECT_FALSE(q->categorie);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?", id2), 0);
}

TEST_F(Catalogue, CreerProduitPasseAuNumeroLibreApresUneSuppression) {
    for (const char* nom : {"A", "B", "C"})
        models::creer_produit(nom);
    models::supprimer_produit(models::produit_par_sku("ACC-0002")->id);

    // The generated number is still the count plus one, which ACC-0003 already holds.
    EXPECT_EQ(models::generer_sku(), "ACC-0003");
    EXPECT_EQ(models::creer_produit("D").second, "ACC-0004");
    EXPECT_EQ(models::creer_produit("E").second, "ACC-0005");
}

TEST_F(Catalogue, UnSkuDonneDejaPrisEchoueSansRienEcrire) {
    models::creer_produit("A", std::nullopt, "", "", 0, 0, 0, std::nullopt, "MAISON-1");
    auto avant = test::empreinte();
    EXPECT_THROW(
        models::creer_produit("B", std::nullopt, "", "", 0, 0, 4, std::nullopt, "MAISON-1"),
        SQLite::Exception);
    EXPECT_EQ(test::empreinte(), avant);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM products"), 1);
}

TEST_F(Catalogue, UneCategorieInconnueEchoueSansRienEcrire) {
    EXPECT_THROW(models::creer_produit("A", 999, "", "", 0, 0, 2), SQLite::Exception);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM products"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements"), 0);
}

TEST_F(Catalogue, AjouterCategorieRendLIdDUnNomExistant) {
    EXPECT_EQ(models::ajouter_categorie("Coques"), 1);
    const auto id = models::ajouter_categorie("Housses");
    EXPECT_EQ(id, 9);
    EXPECT_EQ(models::ajouter_categorie("Housses"), id);
    EXPECT_EQ(models::ajouter_categorie("coques"), 10);  // case matters
    EXPECT_EQ(compter("SELECT COUNT(*) FROM categories"), 10);
}

TEST_F(Catalogue, LesCategoriesSontRangeesOctetParOctet) {
    std::vector<std::string> n;
    for (const auto& c : models::lister_categories())
        n.push_back(c.nom);
    EXPECT_THAT(n, ElementsAre("Autres", "Batteries externes", "Chargeurs", "Coques", "Câbles",
                               "Protections écran", "Supports", "Écouteurs"));
}

TEST_F(Catalogue, ModifierProduitNeChangeQueLesChampsDonnes) {
    auto [id, sku] = models::creer_produit("Coque", 1, "Acme", "A52", 1000, 2000, 4, 3, "", "123");
    auto avant = *models::produit_par_id(id);
    models::modifier_produit(id, {{"prix_vente", 2200.0}});
    auto apres = *models::produit_par_id(id);
    EXPECT_EQ(apres.prix_vente, 2200.0);
    EXPECT_EQ(apres.marge, 1200.0);
    apres.prix_vente = avant.prix_vente;
    apres.marge = avant.marge;
    EXPECT_EQ(apres.nom, avant.nom);
    EXPECT_EQ(apres.category_id, avant.category_id);
    EXPECT_EQ(apres.prix_achat, avant.prix_achat);
    EXPECT_EQ(apres.quantite, avant.quantite);
    EXPECT_EQ(apres.seuil_alerte, avant.seuil_alerte);
    EXPECT_EQ(apres.code_barres, avant.code_barres);

    // NULL and several fields at once; no movement is ever written here.
    models::modifier_produit(id, {{"code_barres", std::monostate{}},
                                  {"category_id", 2},
                                  {"nom", std::string("Coque renforcée")}});
    auto p = *models::produit_par_id(id);
    EXPECT_FALSE(p.code_barres);
    EXPECT_EQ(p.categorie, "Chargeurs");
    EXPECT_EQ(p.nom, "Coque renforcée");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements"), 1);

    // An unknown id changes nothing, without error.
    EXPECT_NO_THROW(models::modifier_produit(999, {{"nom", std::string("X")}}));
}

TEST_F(Catalogue, ModifierProduitSansChampNOuvrePasLaBase) {
    config::DB_PATH = maison.chemin() / "absent" / "stock.db";  // any scope would fail here
    EXPECT_NO_THROW(models::modifier_produit(1, {}));
    EXPECT_THROW(models::modifier_produit(1, {{"nom", std::string("X")}}), SQLite::Exception);
}

TEST_F(Catalogue, UnChampQuiNEstPasUneColonneEchoueCommeLaBaseSansRienChanger) {
    auto [id, sku] = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2000);
    for (const char* champ :
         {"inconnu", "nom\" = 'pirate', \"prix_vente", "nom = 'pirate' --", "products.nom"}) {
        try {
            models::modifier_produit(id, {{"prix_achat", 1.0}, {champ, std::string("pirate")}});
            ADD_FAILURE() << champ << " accepté";
        } catch (const SQLite::Exception&) {
        }
        auto p = *models::produit_par_id(id);
        EXPECT_EQ(p.nom, "Coque") << champ;
        EXPECT_EQ(p.prix_achat, 1000.0) << champ;
    }
}

TEST_F(Catalogue, LaRechercheSuitLesReglesDeLike) {
    auto cat = models::ajouter_categorie("Housses");
    models::creer_produit("Coque silicone", 1, "Acme", "iPhone 13");
    models::creer_produit("Protection Écran", 5, "Verro", "Galaxy A52");
    models::creer_produit("Câble 100% cuivre", 3, "Volt", "", 0, 0, 0, std::nullopt, "",
                          "3760123456789");
    models::creer_produit("housse cuir", cat);

    struct Cas {
        std::string recherche;
        std::vector<std::string> attendus;
    };
    const std::vector<Cas> cas = {
        {"", {"Coque silicone", "Câble 100% cuivre", "Protection Écran", "housse cuir"}},
        {"coque", {"Coque silicone"}},  // A to Z folded
        {"écran", {}},                  // É is not folded
        {"Écran", {"Protection Écran"}},
        {"ACC-0002", {"Protection Écran"}},  // sku
        {"acme", {"Coque silicone"}},        // brand
        {"a52", {"Protection Écran"}},       // compatible model
        {"234567", {"Câble 100% cuivre"}},   // maker barcode
        {"C_ble", {"Câble 100% cuivre"}},    // "_" is any one character
        {"Co%ne", {"Coque silicone"}},       // "%" any run of characters
        {"100%", {"Câble 100% cuivre"}},
        {"zzz", {}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(noms(models::lister_produits(c.recherche)), c.attendus) << c.recherche;

    EXPECT_THAT(noms(models::lister_produits("", 1)), ElementsAre("Coque silicone"));
    EXPECT_THAT(noms(models::lister_produits("o", cat)), ElementsAre("housse cuir"));
    EXPECT_EQ(models::lister_produits("", 0).size(), 4u);  // 0: every category
}

TEST_F(Catalogue, ProduitParCodeCompareExactementLeTexteNettoye) {
    models::creer_produit("Coque", std::nullopt, "", "", 0, 0, 0, std::nullopt, "",
                          "3760123456789");
    struct Cas {
        std::optional<std::string> code;
        std::optional<std::string> sku;
    };
    for (const Cas& c : std::vector<Cas>{{" \tACC-0001\r\n", "ACC-0001"},
                                         {"3760123456789", "ACC-0001"},
                                         {"acc-0001", std::nullopt},
                                         {"ACC-000", std::nullopt},
                                         {"", std::nullopt},
                                         {"  ", std::nullopt},
                                         {std::nullopt, std::nullopt}}) {
        auto p = models::produit_par_code(c.code);
        EXPECT_EQ(p ? std::optional(p->sku) : std::nullopt, c.sku) << c.code.value_or("(aucun)");
    }
    EXPECT_EQ(models::produit_par_sku("  ACC-0001 ")->nom, "Coque");
    EXPECT_FALSE(models::produit_par_sku("3760123456789"));
    EXPECT_FALSE(models::produit_par_id(42));
}

TEST_F(Catalogue, LesAlertesVontDuPlusPetitStock) {
    auto [a, sa] = models::creer_produit("Au seuil", std::nullopt, "", "", 0, 0, 5, 5);
    models::creer_produit("Au-dessus", std::nullopt, "", "", 0, 0, 6, 5);
    auto [b, sb] = models::creer_produit("Négatif", std::nullopt, "", "", 0, 0, 0, 2);
    db::db_cursor([&](db::Curseur& cur) {
        cur.executer("UPDATE products SET quantite = -3 WHERE id = ?", b);
    });
    EXPECT_THAT(noms(models::produits_en_alerte()), ElementsAre("Négatif", "Au seuil"));
}

TEST_F(Catalogue, LaMargeEstArrondieAuCentimeLePlusProche) {
    struct Cas {
        double achat, vente, marge;
    };
    for (Cas c :
         {Cas{1800, 2500, 700}, Cas{9.99, 10, 0.01}, Cas{0, 0.125, 0.12}, Cas{2000, 1500, -500}}) {
        auto [id, sku] = models::creer_produit("P", std::nullopt, "", "", c.achat, c.vente);
        EXPECT_EQ(models::produit_par_id(id)->marge, c.marge) << c.achat << " " << c.vente;
    }
}

TEST_F(Catalogue, LeTriParNomSuitLesOctets) {
    for (const char* nom : {"étui", "Zèbre", "abricot", "Étoile", "Abricot"})
        models::creer_produit(nom);
    EXPECT_THAT(noms(models::lister_produits()),
                ElementsAre("Abricot", "Zèbre", "abricot", "Étoile", "étui"));
}

TEST_F(Catalogue, SupprimerUnProduitSansVenteNiMouvement) {
    auto [id, sku] = models::creer_produit("A", std::nullopt, "", "", 0, 0, 2);
    models::maj_qr_path(id, "/tmp/qr.png");
    EXPECT_EQ(models::produit_par_id(id)->qr_path, "/tmp/qr.png");
    models::supprimer_produit(id);
    EXPECT_FALSE(models::produit_par_id(id));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements"), 0);
    EXPECT_NO_THROW(models::supprimer_produit(id));
}

}  // namespace
