/*
 * Checks stock counts from opening to validation. An admin opens a count over the whole catalogue
 * or some categories. It is filled by scanning codes, 'n*CODE' for n units, or by typing a
 * quantity, and then validated, which turns each nonzero variance into an 'ajustement' movement
 * with motif 'Inventaire #<id>' and sets the stock. The expected quantity follows sales and
 * receipts made while the count runs. Tests also read the PDF report, the counting sheet and the
 * workbook sheet, and check that each refusal leaves the store as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/inventaire.h"
#include "core/inventory.h"
#include "core/reports.h"
#include "core/sales.h"
#include "database/models.h"
#include "reports_fixture.h"
#include "support/comptage.h"
#include "support/lecteurs.h"
#include "support/maison.h"

using test::compter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const auth::Utilisateur ADMIN{1, "admin", "admin", false};
const auth::Utilisateur AWA{2, "awa", "vendeur", false};

// Returns the category of that name and creates it only if it is missing, so repeated names share
// one category.
std::int64_t categorie(const std::string& nom) {
    for (const auto& c : models::lister_categories())
        if (c.nom == nom)
            return c.id;
    return models::ajouter_categorie(nom);
}

class Inventaires : public test::AvecBase {
public:
    Inventaires() {
        horloge::fixer("2026-06-01T09:00:00");
        coque = creer("COQ-1", "Coque silicone", "Coques", 1000, 10, "2001000000011");
        etui = creer("COQ-2", "Étui cuir", "Coques", 500, 4, "");
        cable = creer("CAB-1", "Câble USB-C", "Câbles", 200, 6, "");
    }

    // The sale price is twice the cost. An empty barcode is passed as no barcode, not as an empty
    // string.
    static std::int64_t creer(const std::string& sku, const std::string& nom,
                              const std::string& cat, double achat, std::int64_t stock,
                              const std::string& ean) {
        return models::creer_produit(nom, categorie(cat), "", "", achat, achat * 2, stock,
                                     std::nullopt, sku,
                                     ean.empty() ? std::nullopt : std::optional(ean))
            .first;
    }
    static std::int64_t stock(std::int64_t id) { return models::produit_par_id(id)->quantite; }
    // Sells n units at 2000 each, in cash, made by awa.
    static void vendre(std::int64_t id, std::int64_t n) {
        sales::finaliser_vente({{id, n, 2000}}, "Espèces", std::string("awa"));
    }
    // The movements a count wrote: product, quantity, motif.
    static std::vector<std::string> mouvements_inventaire() {
        std::vector<std::string> r;
        for (const auto& m : inventory::historique_mouvements(std::nullopt, 100))
            if (m.type == "ajustement")
                r.push_back(m.sku + " " + std::to_string(m.quantite) + " " + m.motif.value_or(""));
        std::sort(r.begin(), r.end());
        return r;
    }
    // Throws when the count has no line for the product, so a missing line fails the test.
    static inventaire::LigneInventaire ligne(std::int64_t inv, std::int64_t product_id) {
        for (const auto& l : inventaire::lignes_inventaire(inv))
            if (l.product_id == product_id)
                return l;
        throw std::runtime_error("pas de ligne");
    }
    // Moves the clock five minutes on, so what follows is stamped later than what came before.
    void plus_tard() {
        horloge::fixer(horloge::iso(horloge::maintenant() + std::chrono::minutes(5)));
    }

    std::int64_t coque = 0, etui = 0, cable = 0;
};

// One product with 10 expected at cost 1000, through a count with sales and receipts in
// between: the variance, the movement and the stock that the validation leaves.
TEST_F(Inventaires, EcartsAvecVentesEtReceptionsPendantLeComptage) {
    // An empty ecart means the line stays uncounted, and valeur is the variance at cost 1000.
    // Traced: scans of 1 + 4 + 5 = 10, the last by barcode, give 0. Sold 2, then counted 8 later:
    // expected 8, variance 0, stock 8. Counted 9, then sold 2: -1, stock 10 - 2 - 1 = 7. Counted
    // 12, then received 5: +2, stock 17. Scanned 3, sold 1, then typed 5: the typed quantity
    // replaces the scans against an expected 9, giving -4 and stock 5.
    struct Cas {
        const char* quoi;
        std::function<void(Inventaires&, std::int64_t)> deroule;
        bool a_zero;
        std::optional<std::int64_t> ecart;  // none: left uncounted
        std::int64_t stock_final;
        double valeur;
    };
    // Passes the raw scanned or typed text, counted as awa.
    auto scan = [](std::int64_t inv, const char* code) { inventaire::compter(inv, code, AWA); };
    const std::vector<Cas> cas = {
        {"tout est là, scanné un par un et par n*CODE",
         [&](Inventaires&, std::int64_t inv) {
             scan(inv, "COQ-1");
             scan(inv, "4*COQ-1");
             scan(inv, "5*2001000000011");  // the maker's code
         },
         false, 0, 10, 0},
        {"vente avant le comptage : attendue en moins",
         [&](Inventaires& f, std::int64_t inv) {
             f.vendre(f.coque, 2);
             f.plus_tard();
             scan(inv, "8*COQ-1");
         },
         false, 0, 8, 0},
        {"vente après le comptage : pas une perte",
         [&](Inventaires& f, std::int64_t inv) {
             scan(inv, "10*COQ-1");
             f.plus_tard();
             f.vendre(f.coque, 3);
         },
         false, 0, 7, 0},
        {"un manquant, puis une vente",
         [&](Inventaires& f, std::int64_t inv) {
             scan(inv, "9*COQ-1");
             f.vendre(f.coque, 2);
         },
         false, -1, 7, -1000},
        {"deux en trop, puis une réception",
         [&](Inventaires& f, std::int64_t inv) {
             scan(inv, "12*COQ-1");
             inventory::entree_stock(f.coque, 5);
         },
         false, 2, 17, 2000},
        {"quantité tapée : un recomptage du rayon après la vente",
         [&](Inventaires& f, std::int64_t inv) {
             scan(inv, "3*COQ-1");
             f.vendre(f.coque, 1);
             inventaire::fixer_compte(inv, f.coque, 5, ADMIN);
         },
         false, -4, 5, -4000},
        {"compté zéro",
         [&](Inventaires& f, std::int64_t inv) { inventaire::fixer_compte(inv, f.coque, 0, AWA); },
         false, -10, 0, -10000},
        {"non compté, laissé tel quel", [&](Inventaires& f, std::int64_t) { f.vendre(f.coque, 1); },
         false, std::nullopt, 9, 0},
        {"non compté, compté à zéro", [&](Inventaires& f, std::int64_t) { f.vendre(f.coque, 1); },
         true, -9, 0, -9000},
    };
    // Each case runs in a fresh temporary home with a new database and the clock reset, and
    // recreates only the case product. Its count is therefore #1, and one case's sales never reach
    // another.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        test::MaisonTemp maison_du_cas;
        db::init_db();
        Inventaires& f = *this;
        horloge::fixer("2026-06-01T09:00:00");
        f.coque = creer("COQ-1", "Coque silicone", "Coques", 1000, 10, "2001000000011");
        const std::int64_t inv = inventaire::ouvrir_inventaire(ADMIN, {categorie("Coques")}).id;
        c.deroule(f, inv);
        // With a_zero set, uncounted lines are validated as counted zero: after one sale, 9 are
        // expected, giving -9, -9000 and stock 0. Without it, the line stays uncounted and the
        // stock keeps 9.
        const inventaire::Validation v = inventaire::valider_inventaire(inv, ADMIN, c.a_zero);
        const auto l = ligne(inv, f.coque);
        EXPECT_EQ(l.ecart(), c.ecart);
        EXPECT_DOUBLE_EQ(l.valeur_ecart(), c.valeur);
        EXPECT_EQ(stock(f.coque), c.stock_final);
        // A movement is expected only for a nonzero variance. The validation's missing and excess
        // values must add up to the line's value.
        if (c.ecart.value_or(0) != 0) {
            EXPECT_THAT(mouvements_inventaire(),
                        ElementsAre("COQ-1 " + std::to_string(*c.ecart) + " Inventaire #1"));
            EXPECT_EQ(v.mouvements, 1);
        } else {
            EXPECT_THAT(mouvements_inventaire(), ElementsAre());
        }
        EXPECT_DOUBLE_EQ(v.totaux.valeur_manquants + v.totaux.valeur_excedents, c.valeur);
    }
}

TEST_F(Inventaires, UnInventaireParCategoriesSesTotauxSonRapportEtSaFeuille) {
    // Opened on Coques alone, so its scope reads 'Coques' and scanning the cable is refused with
    // the message below.
    const std::int64_t inv = inventaire::ouvrir_inventaire(ADMIN, {categorie("Coques")}).id;
    EXPECT_EQ(inventaire::inventaire_en_cours()->perimetre, "Coques");
    // The counted column starts empty, never at the expected value.
    for (const auto& l : inventaire::lignes_inventaire(inv)) {
        EXPECT_FALSE(l.compte) << l.nom;
        EXPECT_FALSE(l.ecart()) << l.nom;
    }
    EXPECT_THROW(
        {
            try {
                inventaire::compter(inv, "CAB-1", AWA);
            } catch (const ErreurMetier& e) {
                EXPECT_STREQ(e.what(),
                             "« Câble USB-C » n'est pas dans les catégories de cet "
                             "inventaire.");
                throw;
            }
        },
        ErreurMetier);
    // A product of the category created during the count is counted as well.
    const std::int64_t neuve = creer("COQ-3", "Coque neuve", "Coques", 300, 2, "");
    inventaire::compter(inv, "3*COQ-3", ADMIN);
    inventaire::compter(inv, "8*COQ-1", AWA);
    inventaire::compter(inv, "5*COQ-2", AWA);

    // Expected 10, 4 and 2 against counted 8, 5 and 3. Missing: -2 units at cost 1000, so -2000.
    // Excess: +1 at 500 and +1 at 300, so 2 units and 800.
    const auto t = inventaire::totaux(inventaire::lignes_inventaire(inv));
    EXPECT_EQ(t.produits, 3);
    EXPECT_EQ(t.comptes, 3);
    EXPECT_EQ(t.manquants, -2);
    EXPECT_DOUBLE_EQ(t.valeur_manquants, -2000);
    EXPECT_EQ(t.excedents, 2);
    EXPECT_DOUBLE_EQ(t.valeur_excedents, 800);

    horloge::fixer("2026-06-01T18:30:00");
    // Validation sets each stock to its counted value, leaves the cable, outside the categories,
    // at 6, and closes the count.
    inventaire::valider_inventaire(inv, ADMIN);
    EXPECT_THAT(
        mouvements_inventaire(),
        ElementsAre("COQ-1 -2 Inventaire #1", "COQ-2 1 Inventaire #1", "COQ-3 1 Inventaire #1"));
    EXPECT_EQ(stock(coque), 8);
    EXPECT_EQ(stock(etui), 5);
    EXPECT_EQ(stock(neuve), 3);
    EXPECT_EQ(stock(cable), 6);
    EXPECT_FALSE(inventaire::inventaire_en_cours());

    // The report, read as its reader would.
    auto pages = test::lire_pdf(inventaire::generer_rapport_inventaire_pdf(inv));
    ASSERT_FALSE(pages.empty());
    // 595.3 points is the width of an A4 page.
    EXPECT_NEAR(pages[0].largeur, 595.3, 0.5);
    std::vector<std::string> lignes;
    for (const auto& p : pages)
        for (const auto& l : p.lignes)
            lignes.push_back(l.texte);
    auto contient = [&](const std::string& texte) {
        return std::find(lignes.begin(), lignes.end(), texte) != lignes.end();
    };
    EXPECT_TRUE(contient("Inventaire #1 — validé le 01/06/2026 18:30 par admin"));
    EXPECT_TRUE(contient("Compté par admin, awa"));
    EXPECT_TRUE(contient("Produits comptés 3 / 3"));
    EXPECT_TRUE(contient("Manquants -2 unités, -2 000 FCFA"));
    EXPECT_TRUE(contient("Excédents +2 unités, +800 FCFA"));
    // The net is -2000 + 800 = -1200. Product rows give SKU, name, expected, counted, variance and
    // its value.
    EXPECT_TRUE(contient("Écart net (au coût) -1 200 FCFA"));
    EXPECT_TRUE(contient("COQ-1 Coque silicone 10 8 -2 -2 000 FCFA"));
    EXPECT_TRUE(contient("COQ-2 Étui cuir 4 5 +1 +500 FCFA"));

    // The workbook's sheet holds the count validated in the period.
    auto f = test::lire_classeur(reports::exporter_ventes_excel("2026-06-01", "2026-06-01"));
    // '#lignes' is 4 with three product lines validated that day, and 1 for May, when none was.
    // Row 2 is COQ-1 with the validation time, -2 units and -2000.
    EXPECT_EQ(f["Inventaires#lignes"], "4");
    EXPECT_EQ(f["Inventaires!A2"], "int:1");
    EXPECT_EQ(f["Inventaires!B2"], "datetime:2026-06-01 18:30:00");
    EXPECT_EQ(f["Inventaires!D2"], "str:COQ-1");
    EXPECT_EQ(f["Inventaires!H2"], "int:-2");
    EXPECT_EQ(f["Inventaires!I2"], "int:-2000");
    auto avant = test::lire_classeur(reports::exporter_ventes_excel("2026-05-01", "2026-05-31"));
    EXPECT_EQ(avant["Inventaires#lignes"], "1");
}

TEST_F(Inventaires, LaFeuilleDeComptageLaisseLaCaseVide) {
    // Opened without categories, so it covers the whole catalogue, as its heading says.
    const std::int64_t inv = inventaire::ouvrir_inventaire(ADMIN).id;
    auto pages = test::lire_pdf(inventaire::generer_feuille_comptage_pdf(inv));
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> lignes;
    for (const auto& l : pages[0].lignes)
        lignes.push_back(l.texte);
    // By category, each with its heading; no expected quantity is printed.
    auto pos = [&](const std::string& t) {
        return std::find(lignes.begin(), lignes.end(), t) - lignes.begin();
    };
    EXPECT_LT(pos("Feuille de comptage — Inventaire #1 — Tout le catalogue"), pos("Coques"));
    EXPECT_LT(pos("Coques"), pos("SKU Produit Compté"));
    EXPECT_LT(pos("COQ-1 Coque silicone"), pos("COQ-2 Étui cuir"));
    EXPECT_NE(pos("Câbles"), static_cast<long>(lignes.size()));
    EXPECT_NE(pos("CAB-1 Câble USB-C"), static_cast<long>(lignes.size()));
    // The coque's expected 10 must appear nowhere on the sheet.
    for (const auto& l : lignes)
        EXPECT_THAT(l, ::testing::Not(HasSubstr(" 10"))) << l;
}

TEST_F(Inventaires, ChaqueRefusDonneSonMessageEtNEcritRien) {
    // Count #1 counted 2 coques and was validated, leaving 2 in stock. Count #2 is cancelled, and
    // count #3 stays open with one étui and one coque scanned.
    const std::int64_t valide = inventaire::ouvrir_inventaire(ADMIN).id;
    inventaire::compter(valide, "2*COQ-1", ADMIN);
    inventaire::valider_inventaire(valide, ADMIN);
    const std::int64_t annule = inventaire::ouvrir_inventaire(ADMIN).id;
    inventaire::annuler_inventaire(annule, ADMIN);
    const std::int64_t ouvert = inventaire::ouvrir_inventaire(ADMIN).id;
    inventaire::compter(ouvert, "COQ-2", AWA);
    // The first count left 2 in stock; 1 is counted, then both are sold: the variance of
    // -1 can no longer be taken from the stock.
    inventaire::compter(ouvert, "COQ-1", AWA);
    vendre(coque, 2);

    struct Cas {
        const char* quoi;
        std::function<void()> operation;
        std::string message;
    };
    // Typed quantities must lie between 0 and 1 000 000. A validated or cancelled count refuses
    // every change, including a second validation or a cancellation.
    const std::vector<Cas> cas = {
        {"un second ouvert", [] { inventaire::ouvrir_inventaire(ADMIN); },
         "L'inventaire #3 est déjà en cours : validez-le ou annulez-le d'abord."},
        {"ouvert par un vendeur", [] { inventaire::ouvrir_inventaire(AWA); },
         "Seul un administrateur peut ouvrir un inventaire."},
        {"validé par un vendeur", [&] { inventaire::valider_inventaire(ouvert, AWA); },
         "Seul un administrateur peut valider un inventaire."},
        {"annulé par un vendeur", [&] { inventaire::annuler_inventaire(ouvert, AWA); },
         "Seul un administrateur peut annuler un inventaire."},
        {"code inconnu", [&] { inventaire::compter(ouvert, "3*XYZ", AWA); },
         "Aucun produit pour le code « XYZ »."},
        {"scan vide", [&] { inventaire::compter(ouvert, "  ", AWA); },
         "Scannez ou tapez le code d'un produit."},
        {"quantité tapée négative", [&] { inventaire::fixer_compte(ouvert, coque, -1, AWA); },
         "Quantité invalide : elle doit être comprise entre 0 et 1 000 000."},
        {"scan sur un validé", [&] { inventaire::compter(valide, "COQ-1", AWA); },
         "L'inventaire #1 est déjà validé : il ne peut plus être modifié."},
        {"quantité sur un validé", [&] { inventaire::fixer_compte(valide, coque, 3, ADMIN); },
         "L'inventaire #1 est déjà validé : il ne peut plus être modifié."},
        {"validé deux fois", [&] { inventaire::valider_inventaire(valide, ADMIN); },
         "L'inventaire #1 est déjà validé : il ne peut plus être modifié."},
        {"annulé après validation", [&] { inventaire::annuler_inventaire(valide, ADMIN); },
         "L'inventaire #1 est déjà validé : il ne peut plus être modifié."},
        {"scan sur un annulé", [&] { inventaire::compter(annule, "COQ-1", AWA); },
         "L'inventaire #2 est annulé : il ne peut plus être modifié."},
        {"stock rendu négatif", [&] { inventaire::valider_inventaire(ouvert, ADMIN); },
         "Le stock de « Coque silicone » deviendrait négatif (stock : 0, écart : -1) : "
         "recomptez-le, puis validez de nouveau."},
        {"stock écrit d'un bloc",
         [&] {
             // Writing quantite directly through modifier_produit is refused as well.
             models::modifier_produit(coque, {{"quantite", std::int64_t{3}}});
         },
         "Le stock se corrige par une entrée de stock ou un inventaire."},
    };
    // Each refusal must throw ErreurMetier with its exact message and leave as they were the
    // database fingerprint, the open count #3, its number of lines and the coque's count of 1.
    ASSERT_EQ(stock(coque), 0);
    const test::Empreinte avant = test::empreinte();
    const auto lignes_avant = inventaire::lignes_inventaire(ouvert);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        try {
            c.operation();
            ADD_FAILURE() << "aucune erreur";
        } catch (const ErreurMetier& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(test::empreinte(), avant);
        EXPECT_EQ(inventaire::inventaire_en_cours()->id, ouvert);
        EXPECT_EQ(inventaire::lignes_inventaire(ouvert).size(), lignes_avant.size());
        EXPECT_EQ(ligne(ouvert, coque).compte, 1);
    }
    EXPECT_EQ(inventaire::inventaire_par_id(valide)->statut, "validé");
    EXPECT_EQ(inventaire::inventaire_par_id(annule)->statut, "annulé");
    // The store itself holds one open count at most.
    EXPECT_ANY_THROW(db::db_cursor([](db::Curseur& cur) {
        cur.executer(
            "INSERT INTO stock_counts (statut, perimetre, ouvert_le, ouvert_par)"
            " VALUES ('en cours', 'x', '2026-06-01T09:00:00', 'admin')");
    }));
}

}  // namespace
