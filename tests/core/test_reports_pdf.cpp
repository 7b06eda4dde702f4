/*
 * Checks the end-of-day PDF report from outside: each test fills the AvecVentes fixture with
 * products and sales, calls reports::generer_rapport_journee_pdf, reads the file back with
 * test::lire_pdf and compares its text, fonts, positions and sampled colours. The helpers at the
 * top turn the read lines into plain strings, so a whole page or a table row can be compared with
 * one EXPECT_EQ. Where the report shows a time, the clock is pinned with horloge::fixer and
 * released with horloge::liberer as soon as the file exists. Later tests cover date input, an
 * empty key, replacing an earlier file, and stopping through the progress callback, which must
 * leave the earlier document intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/reports.h"
#include "pdf/haru.h"
#include "reports_fixture.h"
#include "support/lecteurs.h"

namespace {

namespace fs = std::filesystem;

// A line's words joined by one space: the cells of a table row read as one line.
std::string texte_de(const test::LignePdf& l) {
    // Adds the separator only once t holds something, so there is never a leading space; a line
    // with no words gives "".
    std::string t;
    for (const auto& m : l.mots)
        t += (t.empty() ? "" : " ") + m.texte;
    return t;
}

// One string per line in page order, so a full page can be compared to an expected list.
std::vector<std::string> textes(const test::PagePdf& page) {
    std::vector<std::string> t;
    for (const auto& l : page.lignes)
        t.push_back(texte_de(l));
    return t;
}

// Joins all pages in order, for sections that may run onto a second page.
std::vector<std::string> toutes_les_lignes(const std::vector<test::PagePdf>& pages) {
    std::vector<std::string> t;
    for (const auto& p : pages)
        for (const auto& l : p.lignes)
            t.push_back(texte_de(l));
    return t;
}

// Returns the first line whose joined text is exactly texte, or nullptr; the pointer points into
// pages and is only valid while that vector lives.
const test::LignePdf* trouver(const std::vector<test::PagePdf>& pages, const std::string& texte) {
    for (const auto& p : pages)
        for (const auto& l : p.lignes)
            if (texte_de(l) == texte)
                return &l;
    return nullptr;
}

// Valid year-month-day keys print as day/month/year, with one-digit parts padded ("2026-5-1" gives
// "01/05/2026"). 29 February passes in 2024 but not in 2026, where the key comes back unchanged. A
// year-month key gives "03/2026", and every other form, empty included, is returned as is.
TEST(JourAffiche, DateLueAnMoisJourSinonCleInchangee) {
    struct Cas {
        std::string cle, attendu;
    };
    for (const Cas& c : {Cas{"2026-03-01", "01/03/2026"}, Cas{"2026-5-1", "01/05/2026"},
                         Cas{"2024-02-29", "29/02/2024"}, Cas{"2026-02-29", "2026-02-29"},
                         Cas{"2026-13-01", "2026-13-01"}, Cas{"2026-03", "03/2026"}, Cas{"", ""},
                         Cas{"26-03-01", "26-03-01"}, Cas{"2026-03-01T10", "2026-03-01T10"},
                         Cas{"2026-003-01", "2026-003-01"}, Cas{"../x", "../x"}}) {
        // Streaming the key names the failing case in the output.
        EXPECT_EQ(reports::detail::jour_affiche(c.cle), c.attendu) << c.cle;
    }
}

// -0.0 must print like 0.0, with no minus sign.
TEST(TexteTaux, UneDecimaleVirguleEspacePourcent) {
    EXPECT_EQ(reports::detail::texte_taux(33.3), "33,3 %");
    EXPECT_EQ(reports::detail::texte_taux(0.0), "0,0 %");
    EXPECT_EQ(reports::detail::texte_taux(-5.0), "-5,0 %");
    EXPECT_EQ(reports::detail::texte_taux(100), "100,0 %");
    EXPECT_EQ(reports::detail::texte_taux(-0.0), "0,0 %");
}

class RapportPdf : public test::AvecVentes {};

TEST_F(RapportPdf, JourSansVenteTroisFoisAucuneDonneeEnItalique) {
    config::NOM_BOUTIQUE = "Boutique Étoile";
    // The stock is valued when the report is made: a past day's report says when.
    horloge::fixer("2026-03-02T08:00:00");
    fs::path chemin = reports::generer_rapport_journee_pdf("2026-03-01");
    horloge::liberer();
    EXPECT_EQ(chemin, config::EXPORTS_DIR / "rapport_jour_2026-03-01.pdf");

    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    // Both page sides must match A4 to within half a point.
    EXPECT_NEAR(pages[0].largeur, pdf::A4_LARGEUR, 0.5);
    EXPECT_NEAR(pages[0].hauteur, pdf::A4_HAUTEUR, 0.5);
    // The cash formula wraps over two lines, and the break falls after "sorties de caisse", so the
    // second line begins with its amount.
    EXPECT_EQ(textes(pages[0]),
              (std::vector<std::string>{
                  "Boutique Étoile",
                  "Rapport de fin de journée — 01/03/2026",
                  "Toutes les caisses",
                  "Nombre de ventes 0",
                  "Chiffre d'affaires 0 FCFA",
                  "Coût d'achat 0 FCFA",
                  "Bénéfice 0 FCFA",
                  "Taux de marge 0,0 %",
                  "Espèces attendues en caisse 0 FCFA",
                  "Valeur du stock 0 FCFA (au 02/03/2026 08:00)",
                  "= fond de caisse 0 + espèces reçues des clients 0 - monnaie rendue 0 + "
                  "entrées de caisse 0 - sorties de caisse",
                  "0 - remboursements en espèces 0",
                  "Ventes par vendeur",
                  "Aucune donnée.",
                  "Ventes par mode de paiement",
                  "Aucune donnée.",
                  "Retours",
                  "Aucune donnée.",
                  "Top articles vendus",
                  "Aucune donnée.",
                  "_____________________________",
                  "Signature responsable",
              }));
    // Four empty sections should give exactly four "Aucune donnée." lines, each in oblique 10 pt.
    // The count catches a section that is missing or drawn twice.
    int italiques = 0;
    for (const auto& l : pages[0].lignes) {
        if (texte_de(l) == "Aucune donnée.") {
            EXPECT_EQ(l.mots[0].police, "Helvetica-Oblique");
            EXPECT_NEAR(l.mots[0].taille, 10, 0.1);
            ++italiques;
        }
    }
    EXPECT_EQ(italiques, 4);

    // Titles centred at 18 pt, the shop name in bold; section headings at 12 pt.
    const double centre = pages[0].largeur / 2;
    for (int i : {0, 1}) {
        EXPECT_NEAR(pages[0].lignes[i].centre(), centre, 1.0);
        EXPECT_NEAR(pages[0].lignes[i].mots[0].taille, 18, 0.1);
    }
    EXPECT_EQ(pages[0].lignes[0].mots[0].police, "Helvetica-Bold");
    EXPECT_NEAR(trouver(pages, "Top articles vendus")->mots[0].taille, 12, 0.1);
    // Everything within the 18 mm margins.
    const double marge = 18 * pdf::MM;
    for (const auto& m : pages[0].mots) {
        EXPECT_GE(m.gauche, marge - 0.5) << m.texte;
        EXPECT_LE(m.droite, pages[0].largeur - marge + 0.5) << m.texte;
        EXPECT_LE(m.haut, pages[0].hauteur - marge + 0.5) << m.texte;
    }
}

TEST_F(RapportPdf, ChiffresSectionsEtNomsCoupes) {
    config::NOM_BOUTIQUE = "Ma Boutique";
    // From the amounts in the comment below, ligne takes sale, product, quantity, unit price and
    // unit cost. Product a sells 2 for 3000 at a cost of 3750, a profit of -750. Product b sells 2
    // for 1000 at a cost of 600, a profit of 400.
    std::int64_t a = produit("ACC-0001", "Coque silicone premium antichoc transparente", 1200);
    std::int64_t b = produit("ACC-0002", "Câble USB-C", 300);
    std::int64_t v1 = vente("2026-03-01T09:00:00", 3000, "Espèces", "marie");
    ligne(v1, a, 1, 2000, 1200);
    ligne(v1, b, 2, 500, 300);
    // With no payment mode and no seller, the tables show "?" and "(inconnu)".
    std::int64_t v2 = vente("2026-03-01T15:00:00", 1000, std::nullopt, std::nullopt);
    ligne(v2, a, 1, 1000, 2550);  // sold at a loss

    auto pages = test::lire_pdf(reports::generer_rapport_journee_pdf("2026-03-01"));
    ASSERT_EQ(pages.size(), 1u);
    auto l = toutes_les_lignes(pages);
    auto contient = [&](const std::string& t) {
        return std::find(l.begin(), l.end(), t) != l.end();
    };
    // Revenue 4000, cost 1200 + 600 + 2550 = 4350: a loss of 350, -8.75 % -> -8,8 %.
    for (const char* attendu :
         {"Nombre de ventes 2", "Chiffre d'affaires 4 000 FCFA", "Coût d'achat 4 350 FCFA",
          "Bénéfice -350 FCFA", "Taux de marge -8,8 %", "Vendeur Nb ventes Chiffre d'affaires",
          "marie 1 3 000 FCFA", "(inconnu) 1 1 000 FCFA",
          "Mode Nb ventes Encaissé, monnaie déduite, net des retours", "Espèces 1 3 000 FCFA",
          "? 1 1 000 FCFA", "SKU Produit Qté Chiffre d'affaires Bénéfice",
          "ACC-0002 Câble USB-C 2 1 000 FCFA 400 FCFA",
          // 35 characters of the name and the mark of the cut.
          "ACC-0001 Coque silicone premium antichoc tra… 2 3 000 FCFA -750 FCFA"})
        EXPECT_TRUE(contient(attendu)) << attendu;
    // Product names read from the left, under their heading.
    const auto* produits = trouver(pages, "SKU Produit Qté Chiffre d'affaires Bénéfice");
    const auto* cable = trouver(pages, "ACC-0002 Câble USB-C 2 1 000 FCFA 400 FCFA");
    const auto* coque =
        trouver(pages, "ACC-0001 Coque silicone premium antichoc tra… 2 3 000 FCFA -750 FCFA");
    ASSERT_TRUE(produits && cable && coque);
    // mots[1] is the first word of the product-name cell. Its left edge must match the "Produit"
    // heading for a short name and for a cut one.
    EXPECT_NEAR(cable->mots[1].gauche, produits->mots[1].gauche, 0.5);
    EXPECT_NEAR(coque->mots[1].gauche, produits->mots[1].gauche, 0.5);

    // Values right-aligned in their column, the first column and headings left-aligned.
    const auto* marie = trouver(pages, "marie 1 3 000 FCFA");
    const auto* inconnu = trouver(pages, "(inconnu) 1 1 000 FCFA");
    const auto* entete = trouver(pages, "Vendeur Nb ventes Chiffre d'affaires");
    ASSERT_TRUE(marie && inconnu && entete);
    // Equal right edges of whole rows mean the last column is right-aligned; equal left edges mean
    // the first column is left-aligned.
    EXPECT_NEAR(marie->droite(), inconnu->droite(), 0.5);
    EXPECT_NEAR(marie->gauche(), inconnu->gauche(), 0.5);
    EXPECT_NEAR(marie->gauche(), entete->gauche(), 0.5);
    // The cell padding is 6 pt, measured from the 18 mm margin.
    EXPECT_NEAR(entete->gauche(), 18 * pdf::MM + 6, 0.5);  // against the left margin
    EXPECT_EQ(entete->mots[0].police, "Helvetica-Bold");

    // The summary: 2 x 60 mm centred between the margins, values right-aligned.
    const auto* nombre = trouver(pages, "Nombre de ventes 2");
    const auto* taux = trouver(pages, "Taux de marge -8,8 %");
    ASSERT_TRUE(nombre && taux);
    // The summary is 120 mm wide and centred, so its left edge is (page width − 120 mm) / 2. A
    // label starts 6 pt inside that edge and a value ends 6 pt before the right edge.
    const double gauche = (pdf::A4_LARGEUR - 120 * pdf::MM) / 2;
    EXPECT_NEAR(nombre->gauche(), gauche + 6, 0.5);
    EXPECT_NEAR(nombre->droite(), gauche + 120 * pdf::MM - 6, 0.5);
    EXPECT_NEAR(taux->droite(), nombre->droite(), 0.5);
    EXPECT_EQ(nombre->mots[0].police, "Helvetica-Bold");
    EXPECT_NEAR(nombre->mots[0].taille, 11, 0.1);

    // Colours as drawn: heading row, first data row whitesmoke, summary labels.
    auto rendu = test::rendre_page(config::EXPORTS_DIR / "rapport_jour_2026-03-01.pdf", 0, 72);
    // Samples inside the cell padding, 3 pt left of the first word and 2.5 pt below it, so glyph
    // ink does not change the colour read.
    auto couleur_sous = [&](const test::LignePdf* ligne, double dx) {
        return rendu.au_point(ligne->gauche() + dx, ligne->mots[0].bas - 2.5);
    };
    auto c = couleur_sous(entete, -3);
    EXPECT_EQ((std::array{c.r, c.g, c.b}), (std::array{0x4F, 0x81, 0xBD}));
    // The "marie" row is shaded and the next row, "(inconnu)", is white.
    c = couleur_sous(marie, -3);
    EXPECT_EQ((std::array{c.r, c.g, c.b}), (std::array{0xF5, 0xF5, 0xF5}));
    c = couleur_sous(inconnu, -3);
    EXPECT_EQ((std::array{c.r, c.g, c.b}), (std::array{0xFF, 0xFF, 0xFF}));
    c = couleur_sous(nombre, -3);
    EXPECT_EQ((std::array{c.r, c.g, c.b}), (std::array{0xE9, 0xEE, 0xF7}));
}

// Forty sellers make the seller table too long for one page.
TEST_F(RapportPdf, SectionSurDeuxPagesRepeteSaLigneDeTitres) {
    std::int64_t p = produit("ACC-0001", "Coque", 0);
    for (int i = 0; i < 40; ++i) {
        std::int64_t v =
            vente("2026-03-01T10:00:00", 1000 + i, "Espèces", "vendeur" + std::to_string(i));
        ligne(v, p, 1, 1000 + i);
    }
    auto pages = test::lire_pdf(reports::generer_rapport_journee_pdf("2026-03-01"));
    ASSERT_GE(pages.size(), 2u);
    const std::string titres = "Vendeur Nb ventes Chiffre d'affaires";
    const auto premiere = textes(pages[0]);
    // The heading row is printed once on the first page; the one on page 2 is its repeat.
    EXPECT_EQ(std::count(premiere.begin(), premiere.end(), titres), 1);
    // The next page begins with the heading row, then the rows that did not fit.
    ASSERT_FALSE(pages[1].lignes.empty());
    EXPECT_EQ(texte_de(pages[1].lignes[0]), titres);
    // The repeated heading sits at the top of page 2, about 18 mm plus 6 pt below the top edge,
    // within 3 pt.
    EXPECT_NEAR(pages[1].lignes[0].mots[0].haut, pages[1].hauteur - 18 * pdf::MM - 6, 3);
    // Every seller once, highest revenue first, across both pages.
    std::vector<std::string> vendeurs;
    for (const auto& l : toutes_les_lignes(pages))
        if (l.rfind("vendeur", 0) == 0)
            vendeurs.push_back(l.substr(0, l.find(' ')));
    ASSERT_EQ(vendeurs.size(), 40u);
    EXPECT_EQ(vendeurs.front(), "vendeur39");
    EXPECT_EQ(vendeurs.back(), "vendeur0");
    // The signature block still comes after a table that overflows.
    EXPECT_NE(trouver(pages, "Signature responsable"), nullptr);
}

TEST_F(RapportPdf, DateSaisieLueOuRefuseeSansFichier) {
    std::int64_t p = produit("ACC-0001", "Coque", 0);
    // String concatenation gives the hours 10 through 14, so all five sales fall on 15 December.
    for (int h = 0; h < 5; ++h)
        vente_simple("2026-12-15T1" + std::to_string(h) + ":00:00", p, 1, 700);
    // The forms people type reach the very day.
    for (const char* saisie : {"15/12/2026", " 15/12/2026 ", "2026-12-15"}) {
        SCOPED_TRACE(saisie);
        fs::path chemin = reports::generer_rapport_journee_pdf(saisie);
        EXPECT_EQ(chemin.filename(), "rapport_jour_2026-12-15.pdf");
        auto pages = test::lire_pdf(chemin);
        EXPECT_NE(trouver(pages, "Rapport de fin de journée — 15/12/2026"), nullptr);
        EXPECT_NE(trouver(pages, "Nombre de ventes 5"), nullptr);
    }
    // A year-month input is accepted and names its own file.
    EXPECT_EQ(fs::path(reports::generer_rapport_journee_pdf("2026-12")).filename(),
              "rapport_jour_2026-12.pdf");
    // Emptying the export folder here lets the is_empty check below prove that no rejected input
    // wrote a file.
    fs::remove_all(config::EXPORTS_DIR);
    fs::create_directories(config::EXPORTS_DIR);
    // Anything else writes no page of zeros to sign.
    for (std::string saisie : {"31/02/2026", "15/12/26", "15-12-2026", "2026-13", "../x", "%"}) {
        SCOPED_TRACE(saisie);
        try {
            reports::generer_rapport_journee_pdf(saisie);
            ADD_FAILURE() << "accepted";
        } catch (const ErreurMetier& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Date invalide : « " + saisie + " ». Format attendu : JJ/MM/AAAA.");
        }
    }
    EXPECT_TRUE(fs::is_empty(config::EXPORTS_DIR));
    // cle_de_date trims spaces and pads the day to two digits. A blank input gives the empty key.
    EXPECT_EQ(reports::cle_de_date(" 1/5/2026"), "2026-05-01");
    EXPECT_EQ(reports::cle_de_date("  "), "");
}

TEST_F(RapportPdf, CleVideEtFichierRemplace) {
    // An empty key covers every sale; the title ends with the dash.
    std::int64_t p = produit("ACC-0001", "Coque", 0);
    vente_simple("2026-03-01T10:00:00", p, 1, 700);
    // An empty key makes a file with nothing after the underscore.
    fs::path tout = reports::generer_rapport_journee_pdf("");
    EXPECT_EQ(tout.filename(), "rapport_jour_.pdf");
    auto pages = test::lire_pdf(tout);
    EXPECT_NE(trouver(pages, "Rapport de fin de journée —"), nullptr);
    EXPECT_NE(trouver(pages, "Nombre de ventes 1"), nullptr);

    // Again for the same day: the earlier file is replaced.
    fs::path jour = reports::generer_rapport_journee_pdf("2026-03-01");
    vente_simple("2026-03-01T11:00:00", p, 1, 300);
    // The same day maps to the same path.
    EXPECT_EQ(reports::generer_rapport_journee_pdf("2026-03-01"), jour.string());
    // Reading that path again shows 2 sales, so the second run replaced the first file.
    EXPECT_NE(trouver(test::lire_pdf(jour), "Nombre de ventes 2"), nullptr);
}

TEST_F(RapportPdf, ArretAChaqueEtapeNeLaisseRienEtLAncienResteEntier) {
    std::int64_t p = produit("ACC-0001", "Coque", 0);
    vente_simple("2026-03-01T10:00:00", p, 1, 700);
    const fs::path chemin = reports::generer_rapport_journee_pdf("2026-03-01");
    vente_simple("2026-03-01T11:00:00", p, 1, 300);

    // The defaulted == lets the whole recorded sequence be compared to the expected one at once.
    struct Etape {
        std::string etape;
        std::int64_t fait, total;
        bool operator==(const Etape&) const = default;
    };
    std::vector<Etape> toutes;
    // A callback that always returns true lets the run finish while every call is recorded.
    reports::generer_rapport_journee_pdf("2026-03-01",
                                         [&](const std::string& e, std::int64_t f, std::int64_t t) {
                                             toutes.push_back({e, f, t});
                                             return true;
                                         });
    const std::vector<Etape> attendues{{"Lecture des ventes", 0, 1},
                                       {"Lecture des ventes", 1, 1},
                                       {"Écriture du document", 0, 1},
                                       {"Écriture du document", 1, 1}};
    EXPECT_EQ(toutes, attendues);
    // This full run rewrote the file, which now counts 2 sales.
    EXPECT_NE(trouver(test::lire_pdf(chemin), "Nombre de ventes 2"), nullptr);

    // Stopped at any step, the former document stays as it was and nothing lies beside it,
    // the last step included: its file is written but not yet put in place.
    vente_simple("2026-03-01T12:00:00", p, 1, 100);
    // arret is the number of calls allowed to return true. With arret 0 the first call sees 0 < 0,
    // returns false and raises progression::Annulee.
    for (std::size_t arret = 0; arret < attendues.size(); ++arret) {
        SCOPED_TRACE(arret);
        std::size_t n = 0;
        EXPECT_THROW(reports::generer_rapport_journee_pdf(
                         "2026-03-01", [&](const std::string&, std::int64_t,
                                           std::int64_t) { return n++ < arret; }),
                     progression::Annulee);
        // n == arret + 1 shows the callback was not called again after it returned false.
        EXPECT_EQ(n, arret + 1);
        // Only regular files are listed. Finding just chemin means no half-written or temporary
        // file was left beside it.
        std::vector<fs::path> fichiers;
        for (const auto& e : fs::directory_iterator(config::EXPORTS_DIR))
            if (e.is_regular_file())
                fichiers.push_back(e.path());
        EXPECT_EQ(fichiers, std::vector<fs::path>{chemin});
        EXPECT_NE(trouver(test::lire_pdf(chemin), "Nombre de ventes 2"), nullptr);
    }
}

}  // namespace
