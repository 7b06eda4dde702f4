/*
 * Draws text, several kinds of PNG and extra pages onto pdf::Canevas, saves into the test's
 * private home folder, and checks the result two ways. test::lire_pdf gives back page sizes and
 * text lines with their fonts and positions, and test::rendre_page gives pixel colours at page
 * points. Coordinates are in points with y growing upward, so a baseline at 250 on a 265-point
 * page sits near the top. pdf::vers_cp1252 is checked alone first, since it is how UTF-8 text
 * reaches the standard fonts. Save errors, unreadable images and unknown fonts must throw without
 * leaving the canvas unusable.
 */
#include "pdf/canevas.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pdf/cp1252.h"
#include "pdf/fichier.h"
#include "pdf/png.h"
#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
using test::Rendu;

// Each UTF-8 input is paired with its expected Windows-1252 bytes. Characters outside that code
// page, cut sequences, Latin-1 bytes and overlong forms each become one '?'. The narrow no-break
// space U+202F maps to 0xA0.
TEST(Cp1252, ConvertitCeQueLesPolicesStandardDessinent) {
    struct Cas {
        const char* utf8;
        const char* attendu;
    } cas[] = {
        {"Ticket #12", "Ticket #12"},
        {"Réf. écran àç",
         "R\xE9"
         "f. \xE9"
         "cran \xE0\xE7"},
        {"12 €", "12 \x80"},
        {"Câble…",
         "C\xE2"
         "ble\x85"},
        {"a — b – c", "a \x97 b \x96 c"},
        {"œuvre Œ Ÿ", "\x9Cuvre \x8C \x9F"},
        {"« oui »", "\xAB oui \xBB"},
        {"‘’“”•™", "\x91\x92\x93\x94\x95\x99"},
        {"3\u202F000",
         "3\xA0"
         "000"},
        {"→ 😀 ₹", "? ? ?"},
        {"\xC3", "?"},         // cut sequence
        {"\xE9t\xE9", "?t?"},  // Latin-1 bytes are not UTF-8
        {"\xC0\xAF", "??"},    // overlong form
    };
    for (const auto& c : cas)
        EXPECT_EQ(pdf::vers_cp1252(c.utf8), c.attendu) << c.utf8;
    // The string_view with an explicit length of 3 keeps the embedded NUL, which becomes '?'
    // instead of ending the string.
    EXPECT_EQ(pdf::vers_cp1252(std::string_view("a\0b", 3)), "a?b");
}

class Canevas : public test::AvecMaison {
protected:
    // Every output goes under the fixture's home folder, so the files are kept apart from other
    // tests.
    fs::path fichier(const std::string& nom) const { return maison.chemin() / nom; }
};

TEST_F(Canevas, PageDeTailleQuelconqueEtTextesPlacesLusParPoppler) {
    auto chemin = fichier("page.pdf");
    // Page width and height are arbitrary point sizes, not a paper format.
    pdf::Canevas c(chemin, 164.41, 265.04);
    c.police("Courier", 7);
    c.texte(8.5, 250, "Ticket #42");
    c.police("Courier-Bold", 7);
    // 82.205 is half of the 164.41-point width, so the line is centred on the page.
    c.texte_centre(82.205, 240, "MA BOUTIQUE");
    c.police("Helvetica", 6);
    c.texte_centre(82.205, 230, "Réf. ticket : VENTE-42 — « œuvre » 3 000 €…");
    c.police("Helvetica-Bold", 7.5);
    c.texte(20, 220, "2 500 FCFA");
    EXPECT_EQ(c.enregistrer(), chemin.string());

    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].largeur, 164.41, 0.01);
    EXPECT_NEAR(pages[0].hauteur, 265.04, 0.01);
    const auto& l = pages[0].lignes;
    // Four lines come back in drawing order, top to bottom: baselines 250, 240, 230 and 220.
    ASSERT_EQ(l.size(), 4u);

    EXPECT_EQ(l[0].texte, "Ticket #42");
    EXPECT_NEAR(l[0].gauche(), 8.5, 0.01);
    EXPECT_NEAR(test::ligne_de_base(l[0].mots[0]), 250, 0.01);
    // Ten Courier glyphs at 0.6 em on a 7-point font give 10 * 0.6 * 7 = 42 points.
    EXPECT_NEAR(l[0].droite() - l[0].gauche(), 10 * 0.6 * 7, 0.01);  // Courier: 600/1000 em
    EXPECT_EQ(l[0].mots[0].police, "Courier");
    EXPECT_DOUBLE_EQ(l[0].mots[0].taille, 7);

    EXPECT_EQ(l[1].texte, "MA BOUTIQUE");
    EXPECT_NEAR(l[1].centre(), 82.205, 0.01);
    EXPECT_EQ(l[1].mots[0].police, "Courier-Bold");

    EXPECT_EQ(l[2].texte, "Réf. ticket : VENTE-42 — « œuvre » 3 000 €…");
    // Helvetica is proportional, so its centring gets a looser tolerance than the monospaced line.
    EXPECT_NEAR(l[2].centre(), 82.205, 0.05);
    EXPECT_NEAR(test::ligne_de_base(l[2].mots[0]), 230, 0.01);
    EXPECT_EQ(l[2].mots[0].police, "Helvetica");

    EXPECT_EQ(l[3].texte, "2 500 FCFA");
    EXPECT_EQ(l[3].mots[0].police, "Helvetica-Bold");
    EXPECT_DOUBLE_EQ(l[3].mots[0].taille, 7.5);
}

TEST_F(Canevas, NouvellePageDeMemeTaille) {
    auto chemin = fichier("pages.pdf");
    pdf::Canevas c(chemin, pdf::A4_LARGEUR, pdf::A4_HAUTEUR);
    c.police("Helvetica", 12);
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            c.nouvelle_page();
        // police is called only once, before the loop, so the later pages rely on the font
        // carrying over.
        c.texte(100, 100, "page " + std::to_string(i));  // font kept across pages
    }
    c.enregistrer();
    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // 595.28 x 841.89 points is A4.
        EXPECT_NEAR(pages[i].largeur, 595.28, 0.01);
        EXPECT_NEAR(pages[i].hauteur, 841.89, 0.01);
        ASSERT_EQ(pages[i].lignes.size(), 1u);
        EXPECT_EQ(pages[i].lignes[0].texte, "page " + std::to_string(i + 1));
    }
}

// A 40 x 20 picture: left half red, right half blue, its bottom quarter transparent
// where the kind has an alpha channel. Grey kinds keep the red sample: 200 and 0.
test::Rvba motif(unsigned x, unsigned y) {
    // Rows 15 to 19 (the last 5 of 20) get alpha 0. Rows are counted from the top of the image.
    unsigned char a = y >= 15 ? 0 : 255;
    return x < 20 ? test::Rvba{200, 0, 0, a} : test::Rvba{0, 0, 100, a};
}

bool proche(Rendu::Couleur c, int r, int g, int b) {
    // A tolerance of 8 per channel absorbs resampling and colour rounding in the render.
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

TEST_F(Canevas, ToutesSortesDePngDessineesEtireesAvecLeurTransparence) {
    struct Cas {
        test::SortePng sorte;
        bool couleur, alpha;
    } cas[] = {
        {test::SortePng::rvba8, true, true},       {test::SortePng::rvb16_entrelace, true, false},
        {test::SortePng::palette, true, false},    {test::SortePng::gris, false, false},
        {test::SortePng::gris_alpha, false, true}, {test::SortePng::rvba16, true, true},
    };
    int n = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(n);
        auto png = fichier("motif" + std::to_string(n) + ".png");
        auto pdf_ = fichier("motif" + std::to_string(n++) + ".pdf");
        test::ecrire_png_essai(png, 40, 20, k.sorte, motif);
        pdf::Canevas c(pdf_, 200, 200);
        // The 40 x 20 image stretched to 100 x 100 gives 2.5 x 5 points per pixel. The page probes
        // follow from this. (60,140) lies in the red left half, (140,140) in the blue right half,
        // and (60,52) in the transparent band at y 50..75. (45,100) and (100,155) lie just outside
        // the box.
        c.image(png, 50, 50, 100, 100);  // stretched: 2.5 x 5 points per pixel
        c.enregistrer();

        Rendu r = test::rendre_page(pdf_, 0, 144);
        // Grey kinds keep only the red sample, so the left half renders as grey 200 and the right
        // half, whose red sample is 0, as black.
        auto gauche = k.couleur ? Rendu::Couleur{200, 0, 0} : Rendu::Couleur{200, 200, 200};
        auto droite = k.couleur ? Rendu::Couleur{0, 0, 100} : Rendu::Couleur{0, 0, 0};
        EXPECT_TRUE(proche(r.au_point(60, 140), gauche.r, gauche.g, gauche.b));
        EXPECT_TRUE(proche(r.au_point(140, 140), droite.r, droite.g, droite.b));
        // White at the bottom band must match the alpha flag exactly: transparent with alpha,
        // painted without.
        EXPECT_TRUE(proche(r.au_point(60, 52), 255, 255, 255) == k.alpha)
            << "bottom quarter transparent only with alpha";
        EXPECT_TRUE(proche(r.au_point(45, 100), 255, 255, 255));  // outside the box
        EXPECT_TRUE(proche(r.au_point(100, 155), 255, 255, 255));
    }
}

TEST_F(Canevas, ImageAjusteeGardeSesProportionsAuCentreOuEnHaut) {
    auto png = fichier("motif.png");
    test::ecrire_png_essai(png, 40, 20, test::SortePng::rvba8,
                           [](unsigned x, unsigned) { return motif(x, 0); });
    auto chemin = fichier("ajuste.pdf");
    pdf::Canevas c(chemin, 400, 200);
    // A 2:1 picture fitted into 100 x 100 becomes 100 x 50. Centred, it spans y 75..125; aligned
    // to the top, y 100..150. Each probe sits 2 points inside or outside one edge.
    c.image(png, 50, 50, 100, 100, pdf::Cadrage::centre);  // 100 x 50, y 75..125
    c.image(png, 250, 50, 100, 100, pdf::Cadrage::haut);   // 100 x 50, y 100..150
    c.enregistrer();
    Rendu r = test::rendre_page(chemin, 0, 144);
    auto encre = [&](double x, double y) { return !proche(r.au_point(x, y), 255, 255, 255); };
    EXPECT_FALSE(encre(75, 73));
    EXPECT_TRUE(encre(75, 77));
    EXPECT_TRUE(encre(125, 123));
    EXPECT_FALSE(encre(125, 127));
    EXPECT_TRUE(encre(52, 100));
    EXPECT_TRUE(encre(148, 100));
    EXPECT_FALSE(encre(275, 98));
    EXPECT_TRUE(encre(275, 102));
    EXPECT_TRUE(encre(325, 148));
    EXPECT_FALSE(encre(325, 152));
}

TEST_F(Canevas, ImageIllisibleLeveUneErreurEtLeDocumentContinue) {
    auto texte = fichier("pas_une_image.png");
    std::ofstream(texte) << "bonjour";
    auto chemin = fichier("suite.pdf");
    pdf::Canevas c(chemin, 200, 200);
    // Both a missing file and a text file posing as PNG throw ImageIllisible, whether or not a
    // Cadrage is given.
    EXPECT_THROW(c.image(fichier("absente.png"), 10, 10, 50, 50), pdf::ImageIllisible);
    EXPECT_THROW(c.image(texte, 10, 10, 50, 50, pdf::Cadrage::centre), pdf::ImageIllisible);
    c.police("Helvetica", 10);
    c.texte(10, 100, "encore là");
    c.enregistrer();
    auto pages = test::lire_pdf(chemin);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lignes.size(), 1u);
    EXPECT_EQ(pages[0].lignes[0].texte, "encore là");
    // White at (30,30), inside both failed image boxes, shows that no part of either image was
    // drawn.
    EXPECT_TRUE(proche(test::rendre_page(chemin).au_point(30, 30), 255, 255, 255));
}

TEST_F(Canevas, EnregistrerRemplaceLeFichierOuSignaleLEchec) {
    auto chemin = fichier("doc.pdf");
    // The old content is longer than the new PDF would ever need to be, so a file overwritten in
    // place without truncation would still show it.
    std::ofstream(chemin) << "ancien contenu bien plus long que rien du tout";
    pdf::Canevas c(chemin, 100, 100);
    c.enregistrer();
    EXPECT_EQ(test::lire_fichier(chemin).substr(0, 5), "%PDF-");
    EXPECT_EQ(test::lire_pdf(chemin).size(), 1u);
    int fichiers = 0;
    // Exactly one regular file in the folder proves that saving left no temporary file behind.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(maison.chemin()))
        fichiers += e.is_regular_file();
    EXPECT_EQ(fichiers, 1) << "no temporary file left behind";

    auto perdu = maison.chemin() / "absent" / "doc.pdf";
    pdf::Canevas d(perdu, 100, 100);
    try {
        d.enregistrer();
        ADD_FAILURE() << "no error";
    } catch (const pdf::ErreurEcriture& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'écrire le fichier « " + perdu.string() +
                                             " » : dossier introuvable.");
    }
    // A save into a missing folder throws ErreurEcriture with the exact message and creates no
    // file.
    EXPECT_FALSE(fs::exists(perdu));

    // An unknown font name throws ErreurPdf, and the same canvas still accepts a valid font, text
    // and a second save.
    EXPECT_THROW(c.police("Comic-Sans", 10), pdf::ErreurPdf);
    c.police("Courier", 10);  // the error did not stick
    c.texte(5, 5, "ok");
    EXPECT_NO_THROW(c.enregistrer());
}

}  // namespace
