#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"
#include "support/serveur_pg.h"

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
        db::ErreurBase);
    EXPECT_EQ(test::empreinte(), avant);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM products"), 1);
}

TEST_F(Catalogue, UneCategorieInconnueEchoueSansRienEcrire) {
    EXPECT_THROW(models::creer_produit("A", 999, "", "", 0, 0, 2), db::ErreurBase);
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
    SEULEMENT_SUR_FICHIER("un fichier introuvable fait échouer toute portée");
    config::DB_PATH = maison.chemin() / "absent" / "stock.db";  // any scope would fail here
    EXPECT_NO_THROW(models::modifier_produit(1, {}));
    EXPECT_THROW(models::modifier_produit(1, {{"nom", std::string("X")}}), db::ErreurBase);
}

TEST_F(Catalogue, UnChampQuiNEstPasUneColonneEchoueCommeLaBaseSansRienChanger) {
    auto [id, sku] = models::creer_produit("Coque", std::nullopt, "", "", 1000, 2000);
    for (const char* champ :
         {"inconnu", "nom\" = 'pirate', \"prix_vente", "nom = 'pirate' --", "products.nom"}) {
        try {
            models::modifier_produit(id, {{"prix_achat", 1.0}, {champ, std::string("pirate")}});
            ADD_FAILURE() << champ << " accepté";
        } catch (const db::ErreurBase&) {
        }
        auto p = *models::produit_par_id(id);
        EXPECT_EQ(p.nom, "Coque") << champ;
        EXPECT_EQ(p.prix_achat, 1000.0) << champ;
    }
}

TEST_F(Catalogue, LaRechercheIgnoreCasseAccentsEtLigatures) {
    auto cat = models::ajouter_categorie("Housses");
    models::creer_produit("Coque silicone", 1, "Acme", "iPhone 13");
    models::creer_produit("Protection Écran", 5, "Verro", "Galaxy A52");
    models::creer_produit("Câble 100% cuivre", 3, "Volt", "", 0, 0, 0, std::nullopt, "",
                          "3760123456789");
    models::creer_produit("housse cuir", cat);
    models::creer_produit("Écouteurs Œuvre", 4, "SŒUR");
    models::creer_produit("Cable_plat", 3);

    struct Cas {
        std::string recherche;
        std::vector<std::string> attendus;
    };
    const std::vector<Cas> cas = {
        {"",
         {"Cable_plat", "Coque silicone", "Câble 100% cuivre", "Protection Écran", "housse cuir",
          "Écouteurs Œuvre"}},
        {"  ",
         {"Cable_plat", "Coque silicone", "Câble 100% cuivre", "Protection Écran", "housse cuir",
          "Écouteurs Œuvre"}},
        {"coque", {"Coque silicone"}},
        {"cable", {"Cable_plat", "Câble 100% cuivre"}},
        {"CÂBLE", {"Cable_plat", "Câble 100% cuivre"}},
        {"écran", {"Protection Écran"}},
        {"ECOUTEURS", {"Écouteurs Œuvre"}},
        {"oeuvre", {"Écouteurs Œuvre"}},
        {"œuvre", {"Écouteurs Œuvre"}},
        {"soeur", {"Écouteurs Œuvre"}},      // brand
        {"acc-0002", {"Protection Écran"}},  // sku
        {"a52", {"Protection Écran"}},       // compatible model
        {"234567", {"Câble 100% cuivre"}},   // maker barcode
        {"C_ble", {}},                       // "_" is a plain character
        {"e_p", {"Cable_plat"}},
        {"Co%ne", {}},  // so is "%"
        {"100%", {"Câble 100% cuivre"}},
        {"%", {"Câble 100% cuivre"}},
        {"cuir\nvolt", {}},  // a search never spans two fields
        {"zzz", {}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(noms(models::lister_produits(c.recherche)), c.attendus) << c.recherche;

    EXPECT_THAT(noms(models::lister_produits("", 1)), ElementsAre("Coque silicone"));
    EXPECT_THAT(noms(models::lister_produits("o", cat)), ElementsAre("housse cuir"));
    EXPECT_EQ(models::lister_produits("", 0).size(), 6u);  // 0: every category

    // A change of name or code is searched at once.
    auto id = models::produit_par_sku("ACC-0001")->id;
    models::modifier_produit(id, {{"nom", std::string("Étui à rabat")}});
    EXPECT_THAT(noms(models::lister_produits("etui a")), ElementsAre("Étui à rabat"));
    EXPECT_TRUE(models::lister_produits("silicone").empty());
}

TEST_F(Catalogue, PagesDuCatalogueParNomPuisId) {
    // 30 products, three of each name, in an order unlike their ids.
    for (int i = 0; i < 30; ++i)
        models::creer_produit("Nom " + std::to_string(9 - i % 10), i % 2 ? 1 : 2);
    const models::FiltreCatalogue tous;
    EXPECT_EQ(models::compter_produits(tous), 30);

    std::vector<std::pair<std::string, std::int64_t>> lus;
    for (std::int64_t debut = 0; debut < 30; debut += 7)
        for (const auto& p : models::page_produits(tous, debut, 7))
            lus.emplace_back(p.nom, p.id);
    ASSERT_EQ(lus.size(), 30u);
    EXPECT_TRUE(std::is_sorted(lus.begin(), lus.end()));
    EXPECT_EQ(lus.front(), (std::pair<std::string, std::int64_t>{"Nom 0", 10}));

    EXPECT_TRUE(models::page_produits(tous, 30, 7).empty());
    EXPECT_EQ(models::page_produits(tous, 28, 7).size(), 2u);

    const models::FiltreCatalogue neufs{"nom 9", 2, false};
    EXPECT_EQ(models::compter_produits(neufs), 3);
    auto page = models::page_produits(neufs, 1, 10);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].nom, "Nom 9");
    EXPECT_EQ(page[0].category_id, 2);
    EXPECT_EQ(models::compter_produits({"", std::nullopt, true}), 0);
}

TEST_F(Catalogue, LesFenetresNeLisentQueLIndexDuCatalogue) {
    SEULEMENT_SUR_FICHIER("le plan de requête de SQLite");
    db::db_cursor([](db::Curseur& cur) {
        for (const char* sql :
             {"SELECT id FROM products WHERE archive = 0 ORDER BY nom, id LIMIT 50 OFFSET 9000",
              "SELECT id FROM products WHERE archive = 0 AND instr(recherche, 'sil') > 0 "
              "ORDER BY nom, id LIMIT 50 OFFSET 0",
              "SELECT COUNT(*) FROM products WHERE archive = 0 AND instr(recherche, 'sil') > 0"}) {
            std::string plan;
            for (const auto& l : cur.tous(std::string("EXPLAIN QUERY PLAN ") + sql))
                plan += l.texte("detail") + "\n";
            EXPECT_THAT(plan, ::testing::HasSubstr("USING COVERING INDEX idx_products_catalogue"))
                << sql;
            EXPECT_THAT(plan, ::testing::Not(::testing::HasSubstr("TEMP B-TREE"))) << sql;
        }
    });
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
    models::creer_produit("Épuisé", std::nullopt, "", "", 0, 0, 0, 2);
    EXPECT_THAT(noms(models::produits_en_alerte()), ElementsAre("Épuisé", "Au seuil"));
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

namespace {

// A sale line of the product, written as the till writes it.
void vendre(std::int64_t product_id) {
    db::db_cursor([&](db::Curseur& cur) {
        const std::int64_t sale_id = cur.inserer(
            "INSERT INTO sales (date, total) VALUES ('2026-03-01T10:00:00', 100) RETURNING id");
        cur.executer(
            "INSERT INTO sale_items (sale_id, product_id, quantite, prix_unitaire, sous_total) "
            "VALUES (?, ?, 1, 100, 100)",
            sale_id, product_id);
    });
}

std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErreurMetier& e) {
        return e.what();
    }
    return "";
}

TEST_F(Catalogue, UnProduitVenduEstArchiveUnAutreSupprime) {
    auto [vendu, sku_vendu] =
        models::creer_produit("Coque vendue", 1, "", "", 800, 1000, 2, 5, "", "4006381333931");
    auto [neuf, sku_neuf] = models::creer_produit("Coque neuve", 1, "", "", 800, 1000, 0, 5);
    vendre(vendu);

    EXPECT_TRUE(models::produit_deja_vendu(vendu));
    EXPECT_FALSE(models::produit_deja_vendu(neuf));
    EXPECT_EQ(models::supprimer_produit(vendu), models::Suppression::archive);
    EXPECT_EQ(models::supprimer_produit(neuf), models::Suppression::supprime);
    EXPECT_FALSE(models::produit_par_id(neuf));

    // Kept whole, with its line and movement, but out of every list of the catalogue.
    auto p = models::produit_par_id(vendu);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->archive);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE product_id = ?", vendu), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?", vendu), 1);
    EXPECT_TRUE(models::lister_produits().empty());
    EXPECT_TRUE(models::lister_produits("coque").empty());
    EXPECT_EQ(models::compter_produits({}), 0);
    EXPECT_TRUE(models::produits_en_alerte().empty());  // 2 units under a threshold of 5
    EXPECT_FALSE(models::produit_par_code(sku_vendu));
    EXPECT_FALSE(models::produit_par_code("4006381333931"));
    const models::FiltreCatalogue archives{"", std::nullopt, true};
    EXPECT_EQ(models::compter_produits(archives), 1);
    EXPECT_EQ(noms(models::page_produits(archives, 0, 10)),
              std::vector<std::string>{"Coque vendue"});

    // Its SKU stays taken; its maker code may go to a new product.
    EXPECT_THROW(models::creer_produit("X", std::nullopt, "", "", 0, 0, 0, std::nullopt, sku_vendu),
                 db::ErreurBase);
    EXPECT_EQ(models::creer_produit("Y").second, "ACC-0002");  // the deleted one's
    auto [nouveau, s3] = models::creer_produit("Coque nouvelle", 1, "", "", 0, 0, 0, std::nullopt,
                                               "", "4006381333931");
    EXPECT_EQ(models::produit_par_code("4006381333931")->id, nouveau);

    // Restoring would give the code to two active products: refused until it is free.
    EXPECT_EQ(
        message([&] { models::restaurer_produit(vendu); }),
        "Le code-barres « 4006381333931 » est déjà utilisé par « Coque nouvelle » (" + s3 + ").");
    EXPECT_TRUE(models::produit_par_id(vendu)->archive);
    models::modifier_produit(nouveau, {{"code_barres", std::monostate{}}});
    models::restaurer_produit(vendu);
    EXPECT_FALSE(models::produit_par_id(vendu)->archive);
    EXPECT_EQ(models::produit_par_code("4006381333931")->id, vendu);
    EXPECT_EQ(models::compter_produits(archives), 0);
}

TEST_F(Catalogue, UnCodeFabricantNeSertQuUnProduitActif) {
    auto [a, sku_a] =
        models::creer_produit("Chargeur 20W", 2, "", "", 0, 0, 0, std::nullopt, "", "036000291452");
    const std::string pris = "est déjà utilisé par « Chargeur 20W » (ACC-0001).";
    // The same code, or one of its printed or scanned forms.
    for (const char* code : {"036000291452", "0360002914522", "0036000291452", "360002914522"}) {
        EXPECT_EQ(message([&] {
                      models::creer_produit("Autre", 2, "", "", 0, 0, 0, std::nullopt, "", code);
                  }),
                  std::string("Le code-barres « ") + code + " » " + pris);
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM products"), 1);

    auto [b, sku_b] =
        models::creer_produit("Autre", 2, "", "", 0, 0, 0, std::nullopt, "", "4006381333931");
    EXPECT_EQ(message([&] {
                  models::modifier_produit(b, {{"nom", std::string("Renommé")},
                                               {"code_barres", std::string("036000291452")}});
              }),
              "Le code-barres « 036000291452 » " + pris);
    EXPECT_EQ(models::produit_par_id(b)->nom, "Autre");  // nothing of the change is kept
    // A product keeps its own code when edited; an empty code is stored as none.
    EXPECT_NO_THROW(models::modifier_produit(a, {{"code_barres", std::string("036000291452")}}));
    models::modifier_produit(b, {{"code_barres", std::string("")}});
    EXPECT_FALSE(models::produit_par_id(b)->code_barres);
}

TEST_F(Catalogue, DesDoublonsDUneAncienneBaseSeulLActifEstTrouve) {
    // Written before codes were checked; the update archived all of them but one.
    db::db_cursor([](db::Curseur& cur) {
        for (const char* sku : {"ACC-0001", "ACC-0002", "ACC-0003"})
            cur.executer(
                "INSERT INTO products (sku, nom, code_barres, archive) VALUES (?, ?, ?, ?)", sku,
                std::string("Produit ") + sku, std::string("3760123456789"),
                std::string(sku) == "ACC-0002" ? 0 : 1);
    });
    auto trouve = models::chercher_code("3760123456789");
    ASSERT_TRUE(trouve);
    EXPECT_EQ(trouve->produit.sku, "ACC-0002");
    EXPECT_EQ(trouve->nombre, 1);
    auto seul = models::chercher_code("ACC-0002");
    EXPECT_EQ(seul->nombre, 1);
}

TEST_F(Catalogue, UnCodeLuSousUneAutreFormeStandardTrouveLeProduit) {
    struct Cas {
        const char* stocke;
        const char* lu;
        bool trouve;
    };
    const Cas cas[] = {
        {"036000291452", "036000291452", true},
        {"036000291452", "0360002914522", true},   // printed with its computed check digit
        {"036000291452", "0036000291452", true},   // UPC-A read as EAN-13
        {"036000291452", "360002914522", true},    // its label read as UPC-A
        {"036000291452", "0360002914520", false},  // wrong check digit
        {"036000291452", "36000291452", false},
        {"0360002914522", "360002914522", true},  // 13 digits starting with 0: its 12 last
        {"0360002914522", "036000291452", false},
        {"4006381333931", "400638133393", false},
        {"4006381333931", "4006381333931", true},
        {"96385074", "96385074", true},
        {"ABC-12", "abc-12", false},
    };
    for (const Cas& c : cas) {
        auto [id, sku] =
            models::creer_produit("P", std::nullopt, "", "", 0, 0, 0, std::nullopt, "", c.stocke);
        auto p = models::produit_par_code(std::string(" ") + c.lu + "\n");
        EXPECT_EQ(p && p->id == id, c.trouve) << c.stocke << " lu " << c.lu;
        models::supprimer_produit(id);
    }

    // The exact code comes first, whatever the ids.
    db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO products (sku, nom, code_barres) VALUES ('A', 'douze', "
            "'036000291452')");
        cur.executer(
            "INSERT INTO products (sku, nom, code_barres) VALUES ('B', 'treize', "
            "'0360002914522')");
    });
    EXPECT_EQ(models::produit_par_code("0360002914522")->nom, "treize");
    EXPECT_EQ(models::produit_par_code("036000291452")->nom, "douze");
    auto forme = models::chercher_code("0036000291452");
    EXPECT_EQ(forme->produit.nom, "douze");
    EXPECT_EQ(forme->nombre, 1);
}

}  // namespace
