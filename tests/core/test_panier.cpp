#include <gmock/gmock.h>

#include "core/panier.h"

using panier::detail::lire_multiple;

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
