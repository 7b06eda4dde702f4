#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/inventory.h"
#include "core/receptions.h"
#include "core/sales.h"
#include "database/db.h"
#include "database/models.h"
#include "support/comptage.h"
#include "support/lecteurs.h"
#include "support/maison.h"

using test::compter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const auth::Utilisateur ADMIN{1, "admin", "admin", false};
const auth::Utilisateur AWA{2, "awa", "vendeur", false};

class Receptions : public test::AvecBase {
protected:
    Receptions() {
        horloge::fixer("2026-06-01T09:00:00");
        fournisseur = receptions::enregistrer_fournisseur(
            {0, "Grossiste Dakar", "77 000 00 00", "Livre le lundi", ""}, ADMIN);
    }

    static std::int64_t produit(const std::string& sku, double cout, std::int64_t stock) {
        return models::creer_produit("Produit " + sku, std::nullopt, "", "", cout, cout * 2, stock,
                                     std::nullopt, sku)
            .first;
    }
    static models::Produit lire(std::int64_t id) { return *models::produit_par_id(id); }

    std::int64_t brouillon(std::vector<db::receptions::Saisie> lignes,
                           const std::string& facture = "FA-001") const {
        return receptions::enregistrer_brouillon({0, fournisseur, facture, std::move(lignes)},
                                                 ADMIN);
    }

    std::int64_t fournisseur = 0;
};

// Each case: the stock and cost before, the lines received (of that one product), the
// cost expected after.
TEST_F(Receptions, LeCoutMoyenPondereSuitLesLignesDansLOrdre) {
    struct Cas {
        const char* quoi;
        std::int64_t stock;
        double cout;
        std::vector<std::pair<std::int64_t, double>> lignes;
        double attendu;
    };
    const std::vector<Cas> cas = {
        {"stock positif", 10, 1000, {{10, 1600}}, 1300},
        {"stock nul : le coût reçu", 0, 1000, {{5, 1200}}, 1200},
        {"arrondi au centime", 2, 1000, {{1, 1001}}, 1000.33},
        {"deux lignes l'une après l'autre", 4, 1000, {{4, 2000}, {2, 500}}, 1300},
        {"coût reçu nul", 3, 900, {{3, 0}}, 450},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::int64_t id = produit("P-" + std::to_string(++n), c.cout, c.stock);
        std::vector<db::receptions::Saisie> lignes;
        std::int64_t recu = 0;
        for (const auto& [q, cu] : c.lignes) {
            lignes.push_back({id, q, cu});
            recu += q;
        }
        const std::int64_t r = brouillon(lignes);
        const receptions::Reception v = receptions::valider_reception(r, ADMIN);
        EXPECT_DOUBLE_EQ(lire(id).prix_achat, c.attendu);
        EXPECT_EQ(lire(id).quantite, c.stock + recu);
        // Each line keeps the cost it found and the cost it left.
        EXPECT_DOUBLE_EQ(*v.lignes.front().cout_avant, c.cout);
        EXPECT_DOUBLE_EQ(*v.lignes.back().cout_apres, c.attendu);
    }
}

// The store refuses a negative stock, so that case is the rule's alone: a deficit has no
// value to average, it is counted as nothing on hand.
TEST(CoutMoyen, UnStockNegatifCompteCommeVide) {
    struct Cas {
        std::int64_t stock;
        double cout, cu;
        std::int64_t recu;
        double attendu;
    };
    for (const Cas& c : std::vector<Cas>{{-3, 1000, 1500, 5, 1500},
                                         {-5, 800, 700, 5, 700},
                                         {7, 1000, 2000, 3, 1300},
                                         {0, 0, 333.333, 3, 333.33}})
        EXPECT_DOUBLE_EQ(receptions::detail::cout_moyen(c.stock, c.cout, c.recu, c.cu), c.attendu)
            << c.stock << " en stock";
}

TEST(CleSuivante, LeJourOuLeMoisApres) {
    for (const auto& [cle, suivante] :
         std::vector<std::pair<std::string, std::string>>{{"2026-06-01", "2026-06-02"},
                                                          {"2026-02-28", "2026-03-01"},
                                                          {"2028-02-28", "2028-02-29"},
                                                          {"2026-12-31", "2027-01-01"},
                                                          {"2026-05", "2026-06"},
                                                          {"2026-12", "2027-01"}})
        EXPECT_EQ(receptions::detail::cle_suivante(cle), suivante) << cle;
    EXPECT_THROW(receptions::detail::cle_suivante("hier"), ErreurMetier);
}

TEST_F(Receptions, UnBrouillonNeChangeRienEtLaValidationEcritUnMouvementParLigne) {
    const std::int64_t a = produit("A", 1000, 2);
    const std::int64_t b = produit("B", 500, 0);
    const auto avant = test::empreinte();
    const std::int64_t r = brouillon({{a, 3, 1200}, {b, 10, 450}, {a, 1, 1300}});
    EXPECT_EQ(test::empreinte(), avant);
    EXPECT_DOUBLE_EQ(lire(a).prix_achat, 1000);
    // Saved again with other lines: still nothing moves.
    receptions::enregistrer_brouillon({r, fournisseur, "FA-002", {{a, 3, 1200}, {b, 10, 450}}},
                                      ADMIN);
    EXPECT_EQ(test::empreinte(), avant);
    auto lu = receptions::reception_par_id(r);
    ASSERT_TRUE(lu);
    EXPECT_TRUE(lu->brouillon());
    EXPECT_EQ(*lu->reference_facture, "FA-002");
    EXPECT_DOUBLE_EQ(lu->total, 3 * 1200 + 10 * 450);
    EXPECT_EQ(lu->lignes.size(), 2u);

    horloge::fixer("2026-06-02T10:00:00");
    const receptions::Reception v = receptions::valider_reception(r, ADMIN);
    EXPECT_EQ(v.statut, receptions::VALIDEE);
    EXPECT_EQ(*v.valide_le, "2026-06-02T10:00:00");
    EXPECT_EQ(*v.valide_par, "admin");
    EXPECT_EQ(lire(a).quantite, 5);
    EXPECT_EQ(lire(b).quantite, 10);
    std::vector<std::string> mouvements;
    for (const auto& m : inventory::historique_mouvements(std::nullopt, 10))
        if (m.motif == "Réception #" + std::to_string(r))
            mouvements.push_back(m.sku + " " + m.type + " " + std::to_string(m.quantite));
    EXPECT_THAT(mouvements, ::testing::UnorderedElementsAre("A entree 3", "B entree 10"));
    // Validated once: a second validation, an edit and a deletion are refused.
    const auto apres = test::empreinte();
    for (const std::function<void()>& f : std::vector<std::function<void()>>{
             [&] { receptions::valider_reception(r, ADMIN); },
             [&] {
                 receptions::enregistrer_brouillon({r, fournisseur, "", {{a, 1, 1}}}, ADMIN);
             },
             [&] { receptions::supprimer_brouillon(r, ADMIN); }}) {
        try {
            f();
            ADD_FAILURE() << "accepté";
        } catch (const ErreurMetier& e) {
            EXPECT_THAT(e.what(), HasSubstr("déjà validée"));
        }
    }
    EXPECT_EQ(test::empreinte(), apres);
}

TEST_F(Receptions, UneValidationRefuseeNEcritRien) {
    const std::int64_t a = produit("A", 1000, 2);
    const std::int64_t b = produit("B", 500, 1);
    struct Cas {
        const char* quoi;
        std::function<std::int64_t()> preparer;
        const char* message;
        auth::Utilisateur par = ADMIN;
    };
    const std::vector<Cas> cas = {
        {"sans fournisseur",
         [&] {
             return receptions::enregistrer_brouillon({0, std::nullopt, "", {{a, 1, 10}}}, ADMIN);
         },
         "Choisissez le fournisseur"},
        {"vide", [&] { return brouillon({}); }, "La réception est vide"},
        // The second line's product was archived after the draft: the first line must not
        // stay received.
        {"un produit archivé",
         [&] {
             const std::int64_t r = brouillon({{a, 4, 2000}, {b, 1, 10}});
             sales::finaliser_vente({{b, 1, 1000}}, "Espèces", std::string("awa"));
             models::supprimer_produit(b);
             return r;
         },
         "est archivé"},
        {"par un vendeur",
         [&] {
             return brouillon({{a, 1, 10}});
         },
         "Seul un administrateur peut valider une réception.", AWA},
        {"inconnue", [] { return std::int64_t{999}; }, "Réception introuvable."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::int64_t r = c.preparer();
        const auto avant = test::empreinte();
        const double cout = lire(a).prix_achat;
        try {
            receptions::valider_reception(r, c.par);
            ADD_FAILURE() << "validée";
        } catch (const ErreurMetier& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(test::empreinte(), avant);
        EXPECT_DOUBLE_EQ(lire(a).prix_achat, cout);
        if (auto lu = receptions::reception_par_id(r)) {
            EXPECT_TRUE(lu->brouillon());
        }
    }
}

TEST_F(Receptions, LesSaisiesInvalidesSontRefuseesAvantToutEcrit) {
    const std::int64_t a = produit("A", 1000, 2);
    struct Cas {
        const char* quoi;
        receptions::Brouillon b;
        const char* message;
    };
    const std::vector<Cas> cas = {
        {"quantité nulle", {0, fournisseur, "", {{a, 0, 10}}}, "Quantité invalide"},
        {"coût négatif", {0, fournisseur, "", {{a, 1, -1}}}, "ne peut pas être négatif"},
        {"produit inconnu", {0, fournisseur, "", {{999, 1, 1}}}, "Produit introuvable."},
        {"fournisseur inconnu", {0, 999, "", {{a, 1, 1}}}, "Fournisseur introuvable."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        try {
            receptions::enregistrer_brouillon(c.b, ADMIN);
            ADD_FAILURE() << "accepté";
        } catch (const ErreurMetier& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM receptions"), 0);
    EXPECT_THROW(receptions::enregistrer_brouillon({0, fournisseur, "", {{a, 1, 1}}}, AWA),
                 ErreurMetier);
}

// Past sales keep the cost they froze; once received, the cost changes only by a recorded
// correction, and the form's unchanged figure is no change.
TEST_F(Receptions, LeCoutDevientEnLectureSeuleEtSeCorrigeParUnAjustementTrace) {
    const std::int64_t a = produit("A", 1000, 4);
    const std::int64_t vente =
        sales::finaliser_vente({{a, 1, 2000}}, "Espèces", std::string("awa")).first;
    EXPECT_FALSE(receptions::cout_suit_receptions(a));
    models::modifier_produit(a, {{"prix_achat", 1000.0}});
    receptions::valider_reception(brouillon({{a, 3, 2000}}), ADMIN);
    EXPECT_TRUE(receptions::cout_suit_receptions(a));
    EXPECT_DOUBLE_EQ(lire(a).prix_achat, 1500);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE sale_id = ? AND cout_unitaire = 1000",
                      vente),
              1);

    models::modifier_produit(a, {{"prix_achat", 1500.0}, {"prix_vente", 2600.0}});
    EXPECT_THROW(models::modifier_produit(a, {{"prix_achat", 1400.0}}), ErreurMetier);
    EXPECT_DOUBLE_EQ(lire(a).prix_achat, 1500);

    EXPECT_THROW(receptions::corriger_cout(a, 1400, "  ", ADMIN), ErreurMetier);
    EXPECT_THROW(receptions::corriger_cout(a, 1400, "Erreur de facture", AWA), ErreurMetier);
    horloge::fixer("2026-06-03T08:00:00");
    receptions::corriger_cout(a, 1400, "Erreur de facture", ADMIN);
    EXPECT_DOUBLE_EQ(lire(a).prix_achat, 1400);
    const auto ajustements = receptions::ajustements_cout(a);
    ASSERT_EQ(ajustements.size(), 1u);
    EXPECT_DOUBLE_EQ(ajustements[0].ancien, 1500);
    EXPECT_DOUBLE_EQ(ajustements[0].nouveau, 1400);
    EXPECT_EQ(ajustements[0].motif, "Erreur de facture");
    EXPECT_EQ(*ajustements[0].auteur, "admin");
    EXPECT_EQ(ajustements[0].date, "2026-06-03T08:00:00");
    // A sale now freezes the corrected cost.
    const std::int64_t vente2 =
        sales::finaliser_vente({{a, 1, 2600}}, "Espèces", std::string("awa")).first;
    EXPECT_EQ(compter("SELECT COUNT(*) FROM sale_items WHERE sale_id = ? AND cout_unitaire = 1400",
                      vente2),
              1);
    // A received product leaves the catalogue as a sold one does: archived, history kept.
    const std::int64_t b = produit("B", 10, 0);
    receptions::valider_reception(brouillon({{b, 1, 10}}), ADMIN);
    EXPECT_EQ(models::supprimer_produit(b), models::Suppression::archive);
}

TEST_F(Receptions, ParFournisseurEtParPeriodeEtValeurDuStock) {
    const std::int64_t a = produit("A", 1000, 2);
    const std::int64_t b = produit("B", 100, 0);
    const std::int64_t autre =
        receptions::enregistrer_fournisseur({0, "Accessoires Thiès", "", "", ""}, ADMIN);
    horloge::fixer("2026-05-31T18:00:00");
    receptions::valider_reception(brouillon({{a, 1, 1000}}), ADMIN);
    horloge::fixer("2026-06-01T10:00:00");
    receptions::valider_reception(brouillon({{a, 2, 1000}, {b, 5, 100}}), ADMIN);
    receptions::valider_reception(
        receptions::enregistrer_brouillon({0, autre, "T-9", {{b, 5, 300}}}, ADMIN), ADMIN);
    brouillon({{a, 50, 1}});  // a draft counts for nothing

    const auto totaux = receptions::totaux_par_fournisseur("2026-06-01", "2026-06-01");
    ASSERT_EQ(totaux.size(), 2u);
    EXPECT_EQ(totaux[0].fournisseur, "Grossiste Dakar");
    EXPECT_EQ(totaux[0].receptions, 1);
    EXPECT_EQ(totaux[0].articles, 7);
    EXPECT_DOUBLE_EQ(totaux[0].montant, 2500);
    EXPECT_EQ(totaux[1].fournisseur, "Accessoires Thiès");
    EXPECT_DOUBLE_EQ(totaux[1].montant, 1500);

    db::receptions::Filtre filtre;
    filtre.supplier_id = fournisseur;
    EXPECT_EQ(receptions::lister_receptions(filtre).size(), 3u);
    filtre.brouillons = false;
    EXPECT_EQ(receptions::lister_receptions(filtre).size(), 2u);
    EXPECT_EQ(receptions::lister_receptions(receptions::periode("2026-05", "2026-05")).size(), 1u);
    EXPECT_EQ(receptions::lister_receptions(receptions::periode("2026-06-01", "")).size(), 3u);

    // 5 x 1000 for A; B received 5 at 100 then 5 at 300: 10 at 200. An archived product
    // and a product out of stock are worth nothing.
    const std::int64_t c = produit("C", 999, 0);
    (void)c;
    EXPECT_DOUBLE_EQ(receptions::valeur_stock(), 5 * 1000 + 10 * 200);
}

TEST_F(Receptions, FournisseursNomObligatoireUniqueEtGardesAvecLeurHistorique) {
    EXPECT_THROW(receptions::enregistrer_fournisseur({0, "  ", "", "", ""}, ADMIN), ErreurMetier);
    try {
        receptions::enregistrer_fournisseur({0, "grossiste dakar", "", "", ""}, ADMIN);
        ADD_FAILURE();
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(), "Le fournisseur « Grossiste Dakar » existe déjà.");
    }
    const std::int64_t b =
        receptions::enregistrer_fournisseur({0, " Électro Plus ", "", "", ""}, ADMIN);
    std::vector<std::string> noms;
    for (const auto& f : receptions::lister_fournisseurs())
        noms.push_back(f.nom);
    EXPECT_THAT(noms, ElementsAre("Électro Plus", "Grossiste Dakar"));
    receptions::supprimer_fournisseur(b, ADMIN);
    brouillon({});
    EXPECT_THROW(receptions::supprimer_fournisseur(fournisseur, ADMIN), ErreurMetier);
    EXPECT_EQ(receptions::lister_fournisseurs().size(), 1u);
}

// The screen's list: scans add to a product's line at its current cost, like the till.
TEST_F(Receptions, LaListeSeRemplitCommeUnPanier) {
    const std::int64_t a = models::creer_produit("Coque", std::nullopt, "", "", 1250, 2500, 0,
                                                 std::nullopt, "COQ-1", "2001000000011")
                               .first;
    produit("CAB-1", 300, 0);
    receptions::BonEnCours bon;
    EXPECT_EQ(bon.scanner(" COQ-1 "), 0u);
    EXPECT_EQ(bon.scanner("5*CAB-1"), 1u);
    EXPECT_EQ(bon.scanner("2001000000011"), 0u);  // the maker's code finds the same line
    EXPECT_EQ(bon.lignes()[0].quantite, 2);
    EXPECT_DOUBLE_EQ(bon.lignes()[0].cout_unitaire, 1250);
    bon.fixer_cout(1, 275.5);
    EXPECT_DOUBLE_EQ(bon.total(), 2 * 1250 + 5 * 275.5);
    EXPECT_EQ(bon.articles(), 7);
    for (const char* faux : {"", "INCONNU", "0*COQ-1"})
        EXPECT_THROW(bon.scanner(faux), ErreurMetier) << faux;
    EXPECT_THROW(bon.fixer_quantite(0, 0), ErreurMetier);
    EXPECT_THROW(bon.fixer_cout(0, -1), ErreurMetier);
    bon.fixer_quantite(0, 1'000'000);
    EXPECT_THROW(bon.scanner("COQ-1"), ErreurMetier);  // past the bound: the line stays
    EXPECT_EQ(bon.lignes()[0].quantite, 1'000'000);
    bon.retirer(1);
    ASSERT_EQ(bon.saisies().size(), 1u);
    EXPECT_EQ(bon.saisies()[0].product_id, a);
}

TEST_F(Receptions, LeBonDeReceptionSeLitCommeUnePage) {
    const std::int64_t a = produit("COQ-1", 1000, 0);
    const std::int64_t r = brouillon({{a, 12, 1250}}, "FA-2026-117");
    receptions::valider_reception(r, ADMIN);
    const std::string chemin = receptions::generer_bon_reception_pdf(r);
    EXPECT_THAT(chemin, HasSubstr("reception_" + std::to_string(r) + ".pdf"));
    const auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].largeur, 595.3, 1);
    std::string texte;
    for (const auto& l : pages[0].lignes)
        texte += l.texte + "\n";
    EXPECT_THAT(texte, HasSubstr("Bon de réception #" + std::to_string(r)));
    EXPECT_THAT(texte, HasSubstr("Grossiste Dakar"));
    EXPECT_THAT(texte, HasSubstr("FA-2026-117"));
    EXPECT_THAT(texte, HasSubstr("COQ-1 Produit COQ-1 12 1 250 15 000"));
    EXPECT_THAT(texte, HasSubstr("Total 12 15 000 FCFA"));

    // The labels of what came in: one per unit, each with the product's name.
    const std::string etiquettes = receptions::etiquettes_reception(r, "qr");
    std::int64_t noms = 0;
    for (const auto& page : test::lire_pdf(etiquettes))
        for (const auto& m : page.mots)
            noms += m.texte == "Produit";
    EXPECT_EQ(noms, 12);
}

}  // namespace
