/*
 * Tests the two label sheets, with QR pictures in a 4×8 grid and barcode pictures in a 3×8 grid,
 * by reading back the generated PDFs. Each test reads words and lines with their fonts, sizes and
 * positions, renders pages to measure where ink falls, and decodes printed codes. The fixture
 * fixes the clock, so default file names are predictable, and provides black test pictures and
 * small search helpers. Later tests cover copy counts, name shortening, the rule that each word
 * stays inside its cell, missing pictures, and the rule that output names stay inside the exports
 * directory. They also cover the copy limit, progress reports and cancellation, and regeneration
 * of lost QR pictures from the database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/texte.h"
#include "core/etiquettes_produits.h"
#include "core/qr_generator.h"
#include "database/db.h"
#include "pdf/haru.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
namespace qg = qr_generator;
constexpr double MM = pdf::MM;

// Builds a product with only the fields the sheets print, plus optional QR and barcode picture
// paths; an absent path means the product has no picture.
models::Produit produit(const std::string& sku, const std::string& nom, double prix,
                        std::optional<std::string> qr = std::nullopt,
                        std::optional<std::string> cb = std::nullopt) {
    models::Produit p;
    p.sku = sku;
    p.nom = nom;
    p.prix_vente = prix;
    p.qr_path = std::move(qr);
    p.barcode_path = std::move(cb);
    return p;
}

class Etiquettes : public test::AvecMaison {
protected:
    // The fixed clock gives the default names their timestamp, for example
    // etiquettes_20240501_140309.pdf.
    Etiquettes() { horloge::fixer("2024-05-01T14:03:09"); }

    // A black picture of the given size: its ink shows exactly where it was drawn.
    std::string noir(const std::string& nom, unsigned l, unsigned h) {
        // Every pixel is opaque black, so any dark pixel in a rendering of a page with no other
        // dark drawing marks where this picture landed.
        auto chemin = maison.chemin() / nom;
        test::ecrire_png_essai(chemin, l, h, test::SortePng::rvba8, [](unsigned, unsigned) {
            return test::Rvba{0, 0, 0, 255};
        });
        return chemin.string();
    }

    // The box of the ink inside a region of the page (mm), from a 300 dpi rendering.
    struct Boite {
        // Starts inverted, so a region without ink keeps droite below zero; the missing-picture
        // test relies on that.
        double gauche = 1e9, bas = 1e9, droite = -1, haut = -1;
    };
    // Scans the region one pixel step at a time and widens the box to include each pixel whose red
    // channel is below 128; edges are therefore accurate to about one pixel.
    static Boite encre(const test::Rendu& r, double x0, double y0, double x1, double y1) {
        Boite b;
        const double pas = 72.0 / r.ppp / MM;  // one pixel, in mm
        for (double y = y0; y < y1; y += pas)
            for (double x = x0; x < x1; x += pas)
                if (r.au_point(x * MM, y * MM).r < 128) {
                    b.gauche = std::min(b.gauche, x), b.droite = std::max(b.droite, x + pas);
                    b.bas = std::min(b.bas, y), b.haut = std::max(b.haut, y + pas);
                }
        return b;
    }

    // Returns the first line whose joined text matches exactly, or null; words on one baseline
    // across neighbouring labels form a single line.
    static const test::LignePdf* ligne(const test::PagePdf& p, const std::string& texte) {
        for (const auto& l : p.lignes)
            if (l.texte == texte)
                return &l;
        return nullptr;
    }
    // Returns the n-th matching word (0-based); n is only decremented on a text match because &&
    // short-circuits, so n=1 skips exactly one earlier match.
    static const test::MotPdf* mot(const test::PagePdf& p, const std::string& texte, int n = 0) {
        for (const auto& m : p.mots)
            if (m.texte == texte && n-- == 0)
                return &m;
        return nullptr;
    }
};

TEST_F(Etiquettes, PlancheQrPremiereEtiquette) {
    // A single product with a 250×250 black picture lands in the first cell, top left, of the QR
    // sheet.
    auto chemin = qg::generer_planche_etiquettes(
        {produit("ACC-0001", "Coque silicone", 2500, noir("qr.png", 250, 250))});
    EXPECT_EQ(chemin, (config::EXPORTS_DIR / "etiquettes_20240501_140309.pdf").string());
    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    struct Attendu {
        std::string texte, police;
        double taille, base_mm;
    } attendus[] = {{"ACC-0001", "Helvetica-Bold", 6.5, 262.18},
                    {"Coque silicone", "Helvetica", 6, 259.18},
                    {"2 500 FCFA", "Helvetica-Bold", 7.5, 255.93}};
    for (const auto& a : attendus) {
        SCOPED_TRACE(a.texte);
        auto l = ligne(p, a.texte);
        ASSERT_NE(l, nullptr);
        // 32.25 mm is the middle of the first cell: 8 mm margin plus half of 48.5 mm, where 48.5 =
        // (210 − 16) / 4.
        EXPECT_NEAR(l->centre() / MM, 32.25, 0.02);
        // The three baselines step down by 3 mm and then 3.25 mm: SKU, name, then price.
        EXPECT_NEAR(test::ligne_de_base(l->mots[0]) / MM, a.base_mm, 0.01);
        EXPECT_EQ(l->mots[0].police, a.police);
        EXPECT_DOUBLE_EQ(l->mots[0].taille, a.taille);
    }
    // The region spans the first cell across (8 to 56.5 mm) and runs from just above the SKU line
    // up to the top margin at 289 mm.
    auto b = encre(test::rendre_page(chemin, 0, 300), 8, 264, 56.5, 289);
    // A 19.32 mm square starting at 22.59 mm is centred on 32.25 mm (22.59 + 9.66), and its top
    // sits at 285 mm.
    EXPECT_NEAR(b.gauche, 22.59, 0.15);
    EXPECT_NEAR(b.droite, 22.59 + 19.32, 0.15);
    EXPECT_NEAR(b.bas, 265.68, 0.15);
    EXPECT_NEAR(b.haut, 285.0, 0.15);
}

TEST_F(Etiquettes, PlancheCodesBarresPremiereEtiquette) {
    // Wider than the box: full width, against the top. Square: full height, centred.
    for (auto [png, l, h] : {std::tuple{noir("large.png", 400, 40), 55.61, 5.561},
                             std::tuple{noir("carre.png", 50, 50), 14.75, 14.75}}) {
        SCOPED_TRACE(png);
        // The barcode sheet is written under its own default name, with a cb infix, so it does not
        // collide with the QR sheet.
        auto chemin = qg::generer_planche_etiquettes_1d(
            {produit("ACC-0001", "Chargeur rapide 20 W", 6000, std::nullopt, png)});
        EXPECT_EQ(chemin, (config::EXPORTS_DIR / "etiquettes_cb_20240501_140309.pdf").string());
        auto p = test::lire_pdf(chemin).at(0);
        auto nom = ligne(p, "Chargeur rapide 20 W");
        auto prix = ligne(p, "6 000 FCFA");
        ASSERT_TRUE(nom && prix);
        EXPECT_EQ(p.lignes.size(), 2u) << "no SKU line on the barcode sheet";
        // 40.33 mm is the middle of a barcode cell: 8 mm plus half of (210 − 16) / 3 ≈ 64.67 mm.
        EXPECT_NEAR(nom->centre() / MM, 40.33, 0.02);
        EXPECT_NEAR(prix->centre() / MM, 40.33, 0.02);
        EXPECT_NEAR(test::ligne_de_base(nom->mots[0]) / MM, 266.25, 0.01);
        EXPECT_NEAR(test::ligne_de_base(prix->mots[0]) / MM, 260.25, 0.01);
        EXPECT_EQ(nom->mots[0].police, "Helvetica");
        EXPECT_EQ(prix->mots[0].police, "Helvetica-Bold");
        EXPECT_DOUBLE_EQ(prix->mots[0].taille, 8);

        // The region covers the first barcode cell across (8 to 72.67 mm) and runs above the name
        // line up to the top margin.
        auto b = encre(test::rendre_page(chemin, 0, 300), 8, 268, 72.67, 289);
        EXPECT_NEAR(b.haut, 285.0, 0.15);
        EXPECT_NEAR(b.bas, 285.0 - h, 0.15);
        EXPECT_NEAR((b.gauche + b.droite) / 2, 40.33, 0.15);
        // The 400×40 picture keeps its 10:1 ratio at 55.61 × 5.561 mm, and the square fills the
        // 14.75 mm height; both hang from 285 mm.
        EXPECT_NEAR(b.droite - b.gauche, l, 0.15);
    }
}

TEST_F(Etiquettes, PagesPleinesPuisSuite) {
    std::vector<models::Produit> liste;
    // 33 labels, one more than the 32 cells of a QR page, so the last one must start a second page
    // in the first cell.
    for (int i = 1; i <= 33; ++i)
        liste.push_back(produit("P-" + std::to_string(i), "N", 100));
    auto qr = test::lire_pdf(qg::generer_planche_etiquettes(liste));
    ASSERT_EQ(qr.size(), 2u);
    EXPECT_EQ(std::count_if(qr[0].mots.begin(), qr[0].mots.end(),
                            [](auto& m) { return m.texte.rfind("P-", 0) == 0; }),
              32);
    auto dernier = mot(qr[1], "P-33");
    ASSERT_NE(dernier, nullptr);
    EXPECT_NEAR((dernier->gauche + dernier->droite) / 2 / MM, 32.25, 0.02);
    EXPECT_NEAR(test::ligne_de_base(*dernier) / MM, 262.18, 0.01);

    // 25 is one more than the 24 cells of a barcode page.
    liste.resize(25);
    auto cb = test::lire_pdf(qg::generer_planche_etiquettes_1d(liste, 1, "cb.pdf"));
    ASSERT_EQ(cb.size(), 2u);
    EXPECT_EQ(ligne(cb[1], "N") != nullptr, true);
    EXPECT_EQ(
        std::count_if(cb[0].mots.begin(), cb[0].mots.end(), [](auto& m) { return m.texte == "N"; }),
        24);
    EXPECT_EQ(
        std::count_if(cb[1].mots.begin(), cb[1].mots.end(), [](auto& m) { return m.texte == "N"; }),
        1);
}

TEST_F(Etiquettes, CopiesCoteACote) {
    auto p = test::lire_pdf(
                 qg::generer_planche_etiquettes(
                     {produit("ACC-0005", "Support", 1000), produit("ACC-0006", "Câble", 500)}, 5))
                 .at(0);
    // Slots 0-4 hold ACC-0005 (row 0, then the first cell of row 1), slots 5-9 ACC-0006.
    const double largeur = 48.5, hauteur = 35.125;
    // Slot s fills column s % 4 and row s / 4; for example, s = 5 is column 1, row 1, centred at 8
    // + 48.5 + 24.25 = 80.75 mm with baseline 262.18 − 35.125 = 227.055 mm.
    for (int s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        int col = s % 4, rang = s / 4;
        const double x = 8 + col * largeur + largeur / 2, base = 262.18 - rang * hauteur;
        auto m = std::find_if(p.mots.begin(), p.mots.end(), [&](auto& m) {
            return std::abs((m.gauche + m.droite) / 2 / MM - x) < 0.02 &&
                   std::abs(test::ligne_de_base(m) / MM - base) < 0.01;
        });
        ASSERT_NE(m, p.mots.end());
        EXPECT_EQ(m->texte, s < 5 ? "ACC-0005" : "ACC-0006");
    }
    // Zero or negative copies still give one label per product, so exactly two SKU words appear.
    for (std::int64_t copies : {0, -3}) {
        auto q =
            test::lire_pdf(qg::generer_planche_etiquettes(
                               {produit("A-1", "X", 1), produit("A-2", "Y", 1)}, copies, "c.pdf"))
                .at(0);
        EXPECT_EQ(std::count_if(q.mots.begin(), q.mots.end(),
                                [](auto& m) { return m.texte.rfind("A-", 0) == 0; }),
                  2);
    }
}

TEST_F(Etiquettes, NomsRaccourcisEnCaracteres) {
    const std::string n27 = "Étui à rabat cuir véritable";       // 27 characters
    const std::string n28 = "Étui à rabat cuir véritables";      // 28
    const std::string n31 = "Écouteurs intra-auriculaires él";   // 31
    const std::string n32 = "Écouteurs intra-auriculaires éla";  // 32
    // texte::longueur counts characters, not UTF-8 bytes; the accented letters would make the byte
    // counts larger.
    ASSERT_EQ(texte::longueur(n27), 27u);
    ASSERT_EQ(texte::longueur(n31), 31u);
    auto qr = test::lire_pdf(qg::generer_planche_etiquettes(
                                 {produit("A", n27, 1), produit("B", n28, 1)}, 1, "n.pdf"))
                  .at(0);
    // Both labels share one baseline: one line of the page.
    EXPECT_NE(ligne(qr, n27 + " Étui à rabat cuir véritabl…"), nullptr);
    auto cb = test::lire_pdf(qg::generer_planche_etiquettes_1d(
                                 {produit("A", n31, 1), produit("B", n32, 1)}, 1, "n.pdf"))
                  .at(0);
    // The barcode sheet allows 31 characters, so the 32-character name is cut to 30 plus the
    // ellipsis.
    EXPECT_NE(ligne(cb, n31 + " Écouteurs intra-auriculaires é…"), nullptr);
}

// Every word of both sheets inside its own cell, at least 1 mm from its borders, with
// names, codes and prices too wide for a cell, on every cell of a full page.
TEST_F(Etiquettes, ChaqueMotDansSaCellule) {
    // Each product stresses one field: wide letters in a name, a long name with a nine-digit
    // price, an overlong SKU with a wide name, and a short accented name that must stay whole.
    const std::vector<models::Produit> difficiles = {
        produit("ACC-0001", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 2500),
        produit("ACC-0002", "Coque silicone premium antichoc transparente", 999999999),
        produit("CODE-FOURNISSEUR-TRES-LONG-0123456789", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 1),
        produit("ACC-0004", "Étui", 12500)};
    struct Grille {
        int colonnes, copies;  // a full page of each
        fs::path chemin;
    } grilles[] = {{4, 8, qg::generer_planche_etiquettes(difficiles, 8, "qr.pdf")},
                   {3, 6, qg::generer_planche_etiquettes_1d(difficiles, 6, "cb.pdf")}};
    for (const auto& g : grilles) {
        SCOPED_TRACE(g.chemin);
        auto pages = test::lire_pdf(g.chemin);
        ASSERT_EQ(pages.size(), 1u);
        // Both grids use a 8 mm margin on each side of an A4 page, split evenly into columns and
        // into 8 rows.
        const double largeur = (210 - 16) * MM / g.colonnes, hauteur = (297 - 16) * MM / 8;
        int mots = 0;
        for (const auto& m : pages[0].mots) {
            SCOPED_TRACE(m.texte);
            // The cell the word's middle falls in; its whole box must lie inside it.
            const double cx = (m.gauche + m.droite) / 2, cy = (m.bas + m.haut) / 2;
            // floor() of the offset from the margin gives the column and row that hold the word's
            // centre.
            const double col = std::floor((cx - 8 * MM) / largeur);
            const double rang = std::floor((cy - 8 * MM) / hauteur);
            const double gauche = 8 * MM + col * largeur, bas = 8 * MM + rang * hauteur;
            EXPECT_GE(m.gauche - gauche, 1 * MM);
            EXPECT_LE(m.droite - gauche, largeur - 1 * MM);
            EXPECT_GE(m.bas - bas, 1 * MM);
            EXPECT_LE(m.haut - bas, hauteur - 1 * MM);
            ++mots;
        }
        // More than two words per label over the 24 or more labels on the page, so the checks
        // above really ran.
        EXPECT_GT(mots, 24 * 2);
        // Shortened where needed, with its mark; a price or code is shrunk, never cut here.
        EXPECT_EQ(std::count_if(pages[0].mots.begin(), pages[0].mots.end(),
                                [](auto& m) { return m.texte == "999"; }),
                  3 * g.copies);
        EXPECT_NE(mot(pages[0], "Étui"), nullptr);
        auto coupe = std::find_if(pages[0].mots.begin(), pages[0].mots.end(),
                                  [](auto& m) { return m.texte.rfind("WWW", 0) == 0; });
        ASSERT_NE(coupe, pages[0].mots.end());
        EXPECT_TRUE(coupe->texte.ends_with("…")) << coupe->texte;
    }
    auto qr = test::lire_pdf(grilles[0].chemin).at(0);
    // Only the QR sheet prints SKUs, so the long code is looked for there alone.
    EXPECT_NE(mot(qr, "CODE-FOURNISSEUR-TRES-LONG-0123456789"), nullptr);
}

TEST_F(Etiquettes, ImageAbsenteOuIllisibleLeTexteResteEnPlace) {
    // A file with a png name but text content covers a picture that cannot be decoded.
    std::ofstream(maison.chemin() / "faux.png") << "pas une image";
    // The four products cover no path, an empty path, an unreadable file and a missing file.
    auto chemin = qg::generer_planche_etiquettes(
        {produit("ACC-0001", "Sans image", 100), produit("ACC-0002", "Image vide", 100, ""),
         produit("ACC-0003", "Image fausse", 100, (maison.chemin() / "faux.png").string()),
         produit("ACC-0004", "Image perdue", 100, (maison.chemin() / "absente.png").string())});
    auto p = test::lire_pdf(chemin).at(0);
    for (int s = 0; s < 4; ++s) {
        auto m = mot(p, "ACC-000" + std::to_string(s + 1));
        ASSERT_NE(m, nullptr);
        // Each SKU keeps its usual place in slot s, for example 8 + 48.5 + 24.25 = 80.75 mm for s
        // = 1.
        EXPECT_NEAR((m->gauche + m->droite) / 2 / MM, 8 + s * 48.5 + 24.25, 0.02);
        EXPECT_NEAR(test::ligne_de_base(*m) / MM, 262.18, 0.01);
    }
    // 150 dpi is enough here: the band above the text lines of all four cells must show no ink at
    // all.
    auto b = encre(test::rendre_page(chemin, 0, 150), 8, 264, 202, 289);
    EXPECT_LT(b.droite, 0) << "no picture anywhere";
}

TEST_F(Etiquettes, ListeVide) {
    // An empty barcode list still produces a page, holding one centred 12-point message; positions
    // here are compared in points, not mm.
    auto cb = test::lire_pdf(qg::generer_planche_etiquettes_1d({}));
    ASSERT_EQ(cb.size(), 1u);
    ASSERT_EQ(cb[0].lignes.size(), 1u);
    const auto& l = cb[0].lignes[0];
    EXPECT_EQ(l.texte, "Aucun produit a etiqueter");
    EXPECT_NEAR(l.centre(), pdf::A4_LARGEUR / 2, 0.02);
    EXPECT_NEAR(test::ligne_de_base(l.mots[0]), pdf::A4_HAUTEUR / 2, 0.01);
    EXPECT_EQ(l.mots[0].police, "Helvetica");
    EXPECT_DOUBLE_EQ(l.mots[0].taille, 12);

    // An empty QR list is only required to produce no words, on at most one page.
    auto qr = test::lire_pdf(qg::generer_planche_etiquettes({}, 1));
    ASSERT_LE(qr.size(), 1u);
    for (const auto& p : qr)
        EXPECT_TRUE(p.mots.empty());
}

TEST_F(Etiquettes, LeNomDonneResteDansLesExports) {
    // Leading directories, whether relative, absolute or nested, are dropped, and the last
    // component is written inside the exports directory.
    for (std::string nom : {"../../evade.pdf", "/tmp/evade.pdf", "sous/dossier/evade.pdf"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(qg::generer_planche_etiquettes({produit("A", "B", 1)}, 1, nom),
                  (config::EXPORTS_DIR / "evade.pdf").string());
    }
    EXPECT_FALSE(fs::exists(maison.chemin() / "evade.pdf"));
    // A name whose last component is .. leaves no file name to keep, and is rejected.
    EXPECT_THROW(qg::generer_planche_etiquettes({}, 1, "sous/.."), ErreurMetier);
}

TEST_F(Etiquettes, LesCodesImprimesSeLisent) {
    auto qr = qg::generer_qr("ACC-0001");
    // The barcode encodes the 13-digit value given, not the SKU.
    auto cb = qg::generer_code_barres("ACC-0002", "4006381333931");
    auto a = qg::generer_planche_etiquettes({produit("ACC-0001", "Coque", 2500, qr)});
    // The decoder reports each symbol as its type, a colon, then its text; exactly one QR code
    // must be found on the page.
    EXPECT_EQ(test::decoder_codes(test::rendre_page(a, 0, 300)),
              std::vector<std::string>{"QR-Code:ACC-0001"});
    auto b =
        qg::generer_planche_etiquettes_1d({produit("ACC-0002", "Câble", 1500, std::nullopt, cb)});
    EXPECT_EQ(test::decoder_codes(test::rendre_page(b, 0, 300)),
              std::vector<std::string>{"EAN-13:4006381333931"});
}

TEST_F(Etiquettes, PlusDeCinqCentsCopiesSontRefuseesSansFichier) {
    try {
        qg::generer_planche_etiquettes({produit("ACC-0005", "Support", 1000)}, 501, "x.pdf");
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "501 copies acceptées";
    } catch (const ErreurMetier& e) {
        EXPECT_STREQ(e.what(), "Trop de copies : au plus 500 étiquettes par produit.");
    }
    EXPECT_THROW(
        qg::generer_planche_etiquettes_1d({produit("ACC-0006", "Câble", 500)}, 1'000'000'000),
        ErreurMetier);
    // The rejection happens before any file is written.
    EXPECT_FALSE(std::filesystem::exists(config::EXPORTS_DIR / "x.pdf"));
}

TEST_F(Etiquettes, ProgressionEtArretSansFichier) {
    std::vector<models::Produit> liste;
    for (int i = 0; i < 25; ++i)
        liste.push_back(produit("ACC-" + std::to_string(1000 + i), "Coque", 2500));
    struct Etape {
        std::string etape;
        std::int64_t fait, total;
        bool operator==(const Etape&) const = default;
    };
    // Two copies each: 50 labels, told every 20 and at the end, then the writing.
    const std::vector<Etape> attendues{
        {"Étiquettes", 0, 50},  {"Étiquettes", 20, 50},        {"Étiquettes", 40, 50},
        {"Étiquettes", 50, 50}, {"Écriture du fichier", 0, 1}, {"Écriture du fichier", 1, 1}};
    for (bool qr : {true, false}) {
        SCOPED_TRACE(qr);
        auto planche = [&](const progression::Rappel& r) {
            return qr ? qg::generer_planche_etiquettes(liste, 2, "p.pdf", r)
                      : qg::generer_planche_etiquettes_1d(liste, 2, "p.pdf", r);
        };
        std::vector<Etape> vues;
        const fs::path chemin = planche([&](const std::string& e, std::int64_t f, std::int64_t t) {
            vues.push_back({e, f, t});
            return true;
        });
        EXPECT_EQ(vues, attendues);
        // 50 labels fill 2 QR pages (32 per page) or 3 barcode pages (24 per page).
        EXPECT_EQ(test::lire_pdf(chemin).size(), qr ? 2u : 3u);  // 32 or 24 labels a page
        // Removed so the directory scan below sees only files left by the stopped runs.
        fs::remove(chemin);

        // Stopped anywhere, the last step included: no sheet, no temporary file.
        for (std::size_t arret = 0; arret < attendues.size(); ++arret) {
            SCOPED_TRACE(arret);
            std::size_t n = 0;
            // The callback answers false on the call with index arret, so arret = 0 stops at the
            // very first report and arret = 5 at the last writing report.
            EXPECT_THROW(planche([&](const std::string&, std::int64_t, std::int64_t) {
                             return n++ < arret;
                         }),
                         progression::Annulee);
            for (const auto& e : fs::directory_iterator(config::EXPORTS_DIR))
                EXPECT_FALSE(e.is_regular_file()) << e.path();
        }
    }
}

// The sheet makes the QR pictures it lacks, missing or left empty (what a crash of the
// machine may leave of a picture not yet flushed), stores their paths, and keeps those
// made when it is stopped.
TEST_F(Etiquettes, LaPlancheRefaitLesImagesManquantesOuVides) {
    db::init_db();
    std::vector<std::int64_t> ids;
    for (const char* nom : {"Coque", "Câble", "Chargeur"})
        ids.push_back(models::creer_produit(nom, std::nullopt, "", "", 500, 1000).first);
    auto lire = [&] {
        std::vector<models::Produit> l;
        for (std::int64_t id : ids)
            l.push_back(*models::produit_par_id(id));
        return l;
    };
    // Stopped once its pictures are made: they are the products' own already.
    EXPECT_THROW(etiquettes_produits::planche(lire(), "qr", 1,
                                              [n = 0](const std::string&, std::int64_t,
                                                      std::int64_t) mutable { return n++ < 1; }),
                 progression::Annulee);
    auto liste = lire();
    for (const auto& p : liste)
        ASSERT_TRUE(p.qr_path && fs::file_size(*p.qr_path) > 0) << p.sku;
    // An emptied picture and a removed picture must both be made again, while the intact one is
    // left alone.
    std::ofstream(*liste[1].qr_path, std::ios::trunc).close();
    fs::remove(*liste[2].qr_path);
    const auto intacte = fs::last_write_time(*liste[0].qr_path);

    const fs::path feuille = etiquettes_produits::planche(liste, "qr", 1);
    // Products are reread from the database, so the check covers the stored paths as well as the
    // files.
    for (const auto& p : lire())
        EXPECT_EQ(test::decoder_codes(*p.qr_path), std::vector<std::string>{"QR-Code:" + p.sku});
    // An unchanged write time shows the valid picture was not rewritten.
    EXPECT_EQ(fs::last_write_time(*liste[0].qr_path), intacte);
    EXPECT_EQ(test::lire_pdf(feuille).size(), 1u);
}

}  // namespace
