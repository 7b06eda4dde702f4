/*
 * Tests the management of product categories: create, rename, reorder, merge and delete, with each
 * change limited to an administrator. The helpers read the list through categories::lister in its
 * display order. id looks up a name, and categorie_de reads a product's category. Each test starts
 * from the base categories and checks names, order and the products moved by a merge, including a
 * stock count that is open on the merged category.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "core/categories.h"
#include "core/inventaire.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/maison.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Only the role, "admin" or "vendeur", separates the two. The refusals below are expected for the
// vendeur only.
const auth::Utilisateur ADMIN{1, "admin", "admin", false};
const auth::Utilisateur AWA{2, "awa", "vendeur", false};

class Categories : public test::AvecBase {
protected:
    // The names come in list order, which is the order that CreerRenommerEtReordonner checks.
    static std::vector<std::string> noms() {
        std::vector<std::string> r;
        for (const auto& c : categories::lister())
            r.push_back(c.nom);
        return r;
    }
    // An unknown name records a failure without stopping the test, and returns 0. Later calls then
    // act on an id that does not exist.
    static std::int64_t id(const std::string& nom) {
        for (const auto& c : categories::lister())
            if (c.nom == nom)
                return c.id;
        ADD_FAILURE() << nom;
        return 0;
    }
    static std::string categorie_de(std::int64_t produit) {
        // A product without a category reads as an empty string.
        return models::produit_par_id(produit)->categorie.value_or("");
    }
};

TEST_F(Categories, CreerRenommerEtReordonner) {
    // The name is trimmed of its spaces, and a new category goes to the end of the list.
    const std::int64_t auto_ = categories::creer("  Accessoires auto ", ADMIN);
    EXPECT_EQ(noms().back(), "Accessoires auto");
    categories::renommer(auto_, "Auto", ADMIN);
    // A step of -1 moves the category up by one place. Auto ends just before Écouteurs, and one
    // step up puts Autres first.
    categories::deplacer(auto_, -1, ADMIN);
    categories::deplacer(id("Autres"), -1, ADMIN);
    EXPECT_THAT(noms(), ElementsAre("Autres", "Batteries externes", "Chargeurs", "Coques", "Câbles",
                                    "Protections écran", "Supports", "Auto", "Écouteurs"));
    // Nothing moves past either end.
    categories::deplacer(id("Autres"), -1, ADMIN);
    categories::deplacer(id("Écouteurs"), 1, ADMIN);
    EXPECT_EQ(noms().front(), "Autres");
    EXPECT_EQ(noms().back(), "Écouteurs");
    // The product form's quick add comes last too.
    models::ajouter_categorie("Montres");
    EXPECT_EQ(noms().back(), "Montres");

    struct Cas {
        const char* quoi;
        std::function<void()> f;
        const char* message;
    };
    // Each case must throw an ErreurMetier whose message contains the given text. A case that
    // returns instead is reported as accepted.
    for (const Cas& c : std::vector<Cas>{
             {"nom vide", [&] { categories::creer("  ", ADMIN); }, "est obligatoire"},
             {"nom pris, autre casse", [&] { categories::creer("coques", ADMIN); },
              "La catégorie « Coques » existe déjà."},
             {"renommée comme une autre", [&] { categories::renommer(auto_, "ÉCOUTEURS", ADMIN); },
              "La catégorie « Écouteurs » existe déjà."},
             {"par un vendeur", [&] { categories::creer("Montres 2", AWA); },
              "Seul un administrateur"},
             {"inconnue", [&] { categories::renommer(999, "X", ADMIN); }, "Catégorie introuvable."},
         }) {
        // SCOPED_TRACE names the failing case in the report.
        SCOPED_TRACE(c.quoi);
        try {
            c.f();
            ADD_FAILURE() << "accepté";
        } catch (const ErreurMetier& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // Renaming a category to its own name in another case is allowed, so the duplicate check
    // leaves out the category being renamed.
    categories::renommer(auto_, "auto", ADMIN);  // its own name in another case
    EXPECT_THAT(noms(), ::testing::Contains("auto"));
}

TEST_F(Categories, FusionnerDeplaceLesProduitsEtSupprimerNeVaQuAuxVides) {
    // The other cases show that names are compared without regard to case, accents included:
    // "ÉCOUTEURS" clashes with "Écouteurs", and the message quotes the stored spelling.
    const std::int64_t coques = id("Coques");
    const std::int64_t etuis = categories::creer("Étuis", ADMIN);
    const std::int64_t p1 = models::creer_produit("Étui cuir", etuis).first;
    const std::int64_t p2 = models::creer_produit("Étui rabat", etuis).first;
    // p2 was never sold, so it is deleted rather than archived, and it is not among the 2 products
    // counted below.
    models::supprimer_produit(p2);  // never sold: deleted
    const std::int64_t p3 = models::creer_produit("Étui clip", etuis).first;
    // A count open on the merged category follows its products.
    const auto inv = inventaire::ouvrir_inventaire(ADMIN, {etuis});

    try {
        // Étuis still holds p1 and p3, so deleting it is refused.
        categories::supprimer(etuis, ADMIN);
        ADD_FAILURE();
    } catch (const ErreurMetier& e) {
        EXPECT_THAT(e.what(), HasSubstr("« Étuis » contient 2 produits"));
    }
    try {
        // A base category cannot be deleted, but it can be merged away, as shown below.
        categories::supprimer(id("Supports"), ADMIN);
        ADD_FAILURE();
    } catch (const ErreurMetier& e) {
        EXPECT_THAT(e.what(), HasSubstr("catégorie de base"));
    }
    // Merging a category into itself is refused.
    EXPECT_THROW(categories::fusionner(etuis, etuis, ADMIN), ErreurMetier);

    // The merge returns the number of products moved: p1 and p3.
    EXPECT_EQ(categories::fusionner(etuis, coques, ADMIN), 2);
    EXPECT_EQ(categorie_de(p1), "Coques");
    EXPECT_EQ(categorie_de(p3), "Coques");
    EXPECT_THAT(noms(), ::testing::Not(::testing::Contains("Étuis")));
    // The open stock count now covers Coques in place of the merged category.
    EXPECT_EQ(test::compter("SELECT COUNT(*) FROM stock_count_categories WHERE count_id = ? AND"
                            " category_id = ?",
                            inv.id, coques),
              1);
    // A base category merges like any other; an empty new one is deleted.
    const std::int64_t p4 = models::creer_produit("Support voiture", id("Supports")).first;
    // Supports is merged into Autres and disappears. Its product follows.
    categories::fusionner(id("Supports"), id("Autres"), ADMIN);
    EXPECT_EQ(categorie_de(p4), "Autres");
    const std::int64_t vide = categories::creer("Vide", ADMIN);
    categories::supprimer(vide, ADMIN);
    // 8 base categories, + Étuis = 9, − Étuis after its merge = 8, − Supports = 7. Vide is added
    // and deleted, so the count stays at 7.
    EXPECT_EQ(noms().size(), 7u);
    // The filter of the catalogue follows the merged products.
    EXPECT_EQ(models::lister_produits("", coques).size(), 2u);
}

}  // namespace
