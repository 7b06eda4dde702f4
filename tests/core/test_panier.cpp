#include <gmock/gmock.h>

#include "base/config.h"
#include "core/panier.h"

using panier::detail::lire_multiple;
using panier::detail::manque;

namespace {

// The configured decimals and currency, put back after each test.
class Monnaie : public ::testing::Test {
protected:
    Monnaie() { config::DEVISE = "FCFA"; }
    ~Monnaie() override {
        config::DECIMALES = decimales;
        config::DEVISE = devise;
    }
    std::int64_t decimales = config::DECIMALES;
    std::string devise = config::DEVISE;
};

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

TEST_F(Monnaie, ComparaisonsAuxDecimalesAffichees) {
    config::DECIMALES = 2;
    const double total = 0.1 + 0.2;  // 0.30000000000000004
    EXPECT_EQ(manque(total, "0.30"), std::nullopt);
    EXPECT_EQ(manque(total, ""), std::nullopt);  // paid exactly
    EXPECT_EQ(manque(total, "abc"), std::nullopt);
    EXPECT_EQ(manque(total, "0.2"), 0.1);
    EXPECT_EQ(panier::detail::calc_monnaie(total, "0.30").texte, "Monnaie : 0.00 FCFA");
    EXPECT_EQ(panier::detail::calc_monnaie(total, "0.25").texte, "Manque 0.05 FCFA");
    config::DECIMALES = 0;
    EXPECT_EQ(manque(2500, "2000"), 500);
    EXPECT_EQ(manque(2500.4, "2500"), std::nullopt);  // 2 500 shown, 2 500 paid
    EXPECT_EQ(panier::detail::calc_monnaie(2500.4, "2500").texte, "Monnaie : 0 FCFA");
}
