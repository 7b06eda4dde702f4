#include <gmock/gmock.h>

#include "core/panier.h"
#include "support/maison.h"

using panier::lire_multiple;

namespace {

models::Produit produit(std::int64_t id, std::int64_t stock, double prix = 1000) {
    models::Produit p;
    p.id = id;
    p.nom = "Article";
    p.quantite = stock;
    p.prix_vente = prix;
    return p;
}

}  // namespace

TEST(Multiple, CompteEtoileCode) {
    struct Cas {
        const char* texte;
        std::int64_t n;  // 0: not a count
        const char* code;
    };
    for (const Cas& c :
         {Cas{"3*ACC-0001", 3, "ACC-0001"}, Cas{"1*X", 1, "X"},
          Cas{"9999*6001234567890", 9999, "6001234567890"}, Cas{"12* ACC-0002 ", 12, "ACC-0002"},
          Cas{"0*X", 0, ""}, Cas{"10000*X", 0, ""}, Cas{"*X", 0, ""}, Cas{"3*", 0, ""},
          Cas{"a*X", 0, ""}, Cas{"-1*X", 0, ""}, Cas{"ACC-0001", 0, ""}}) {
        auto m = lire_multiple(c.texte);
        if (c.n == 0) {
            EXPECT_FALSE(m) << c.texte;
        } else {
            ASSERT_TRUE(m) << c.texte;
            EXPECT_EQ(m->quantite, c.n);
            EXPECT_EQ(m->code, c.code);
        }
    }
}

TEST(PanierPlafonne, AjoutsEtQuantiteTapee) {
    panier::Panier p;
    EXPECT_EQ(p.ajouter(produit(1, 5), 3), panier::Panier::Ajout::ajoute);
    EXPECT_EQ(p.ajouter(produit(1, 5), 3), panier::Panier::Ajout::stock_max);
    EXPECT_EQ(p.entree(1)->quantite, 5);
    EXPECT_EQ(p.ajouter(produit(1, 5)), panier::Panier::Ajout::stock_max);
    EXPECT_EQ(p.entree(1)->quantite, 5);
    EXPECT_EQ(p.fixer(1, 0), panier::Panier::Saisie::trop_petite);
    EXPECT_EQ(p.fixer(1, 6), panier::Panier::Saisie::au_dela_du_stock);
    EXPECT_EQ(p.fixer(2, 1), panier::Panier::Saisie::absent);
    EXPECT_EQ(p.fixer(1, 2), panier::Panier::Saisie::faite);
    EXPECT_EQ(p.articles(), 2);
}

namespace {

// What a scan means at the till: "Coque" in stock, "Épuisé" without a unit left.
class Scan : public test::AvecBase {
protected:
    Scan() {
        coque = models::creer_produit("Coque", std::nullopt, "", "", 1000, 3000, 5, std::nullopt,
                                      "ACC-0100")
                    .first;
        models::creer_produit("Épuisé", std::nullopt, "", "", 1000, 3000, 0, std::nullopt,
                              "ACC-0200");
    }
    std::int64_t coque = 0;
};

TEST_F(Scan, CeQueVeutDireUnTexteScanne) {
    using S = panier::Scan::Sens;
    struct Cas {
        const char* texte;
        S sens;
        const char* code;
        std::int64_t quantite;
        std::optional<std::int64_t> sale_id;
    };
    for (const Cas& c : {
             Cas{"   ", S::vide, "", 1, {}},
             Cas{"VENTE-42", S::vente, "VENTE-42", 1, 42},
             Cas{"vente- 7 ", S::vente, "vente- 7", 1, 7},
             Cas{"VENTE-abc", S::reference_illisible, "VENTE-abc", 1, {}},
             Cas{" ACC-0100 ", S::produit, "ACC-0100", 1, {}},
             Cas{"3*ACC-0100", S::produit, "ACC-0100", 3, {}},
             Cas{"ACC-0200", S::rupture, "ACC-0200", 1, {}},
             Cas{"INCONNU", S::introuvable, "INCONNU", 1, {}},
             Cas{"4*INCONNU", S::introuvable, "INCONNU", 4, {}},
         }) {
        const panier::Scan s = panier::lire_scan(c.texte);
        EXPECT_EQ(s.sens, c.sens) << c.texte;
        EXPECT_EQ(s.code, c.code) << c.texte;
        EXPECT_EQ(s.quantite, c.quantite) << c.texte;
        EXPECT_EQ(s.sale_id, c.sale_id) << c.texte;
        if (c.sens == S::produit) {
            EXPECT_EQ(s.trouve->produit.id, coque) << c.texte;
        }
    }
}

}  // namespace
