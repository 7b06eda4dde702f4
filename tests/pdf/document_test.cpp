/*
 * Builds PDFs through pdf::Document and reads them back with test::lire_pdf and test::rendre_page
 * to check the layout: styled paragraphs with bold and italic runs, wrapping at spaces, words
 * wider than a line, automatic page breaks, tables with fixed column widths, placement, heading
 * rows repeated on each page, styles applied over cell ranges, and a heading kept with the table
 * after it. Content is queued with ajouter; construire lays it out and writes the file. Lines are
 * found by their space-joined words, so checks do not depend on how spacing is extracted. Vertical
 * tolerances of a few points allow for glyph ascent above the 50-point margins.
 */
#include "pdf/document.h"

#include <gtest/gtest.h>

#include <string>

#include "support/lecteurs.h"
#include "support/maison.h"

namespace {

namespace fs = std::filesystem;
using pdf::Alignement;
using pdf::CommandeStyle;
using pdf::Paragraphe;
using pdf::StyleBase;
using pdf::StyleTexte;

// The same 50-point margin on all four sides is what the position checks measure against.
constexpr double MARGE = 50;
const pdf::Marges MARGES{MARGE, MARGE, MARGE, MARGE};

// Joins words with single spaces, so a line compares by its words, not by its extracted spacing.
std::string mots_de(const test::LignePdf& l) {
    std::string t;
    for (const auto& m : l.mots)
        t += (t.empty() ? "" : " ") + m.texte;
    return t;
}

// Returns the first line whose joined words equal texte, or nullptr; callers ASSERT_NE before
// dereferencing.
const test::LignePdf* ligne(const test::PagePdf& p, const std::string& texte) {
    for (const auto& l : p.lignes)
        if (mots_de(l) == texte)
            return &l;
    return nullptr;
}

class Document : public test::AvecMaison {
protected:
    fs::path chemin() const { return maison.chemin() / "doc.pdf"; }
    // This member can call maison.chemin() because base classes are built before derived members.
    pdf::Document doc{chemin(), MARGES};
};

TEST_F(Document, ParagraphesStylesSegmentsEtSauts) {
    // As the assertions read it, a style gives a base style, a size, an alignment and a space
    // before. A segment gives its text, then bold, then italic.
    doc.ajouter(Paragraphe{{{"Grand titre"}}, {StyleBase::titre, {}, {}, {}}});
    doc.ajouter(Paragraphe{
        {{"Un "}, {"gras", true}, {" et "}, {"italique", false, true}, {" puis\nla suite"}}, {}});
    doc.ajouter(Paragraphe{{{"A droite"}}, {StyleBase::corps, 24.0, Alignement::droite, {}}});
    doc.ajouter(Paragraphe{{{"P1"}}, {}});
    doc.ajouter(Paragraphe{{{"P2"}}, {StyleBase::corps, std::nullopt, std::nullopt, 40.0}});
    doc.ajouter(Paragraphe{{{"P3"}}, {}});
    // Markup-looking text is only text.
    doc.ajouter(Paragraphe{{{"<b>x</b> & <br/>"}}, {}});
    EXPECT_EQ(doc.construire(), chemin().string());

    auto pages = test::lire_pdf(chemin());
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    const auto* titre = ligne(p, "Grand titre");
    ASSERT_NE(titre, nullptr);
    EXPECT_NEAR(titre->centre(), p.largeur / 2, 1);
    EXPECT_EQ(titre->mots[0].police, "Helvetica-Bold");
    EXPECT_NEAR(titre->mots[0].haut, p.hauteur - MARGE, 3);  // first thing on the page

    const auto* phrase = ligne(p, "Un gras et italique puis");
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(phrase->mots[0].police, "Helvetica");
    EXPECT_EQ(phrase->mots[1].police, "Helvetica-Bold");
    // Index 3 is "italique": the words are Un, gras, et, italique.
    EXPECT_EQ(phrase->mots[3].police, "Helvetica-Oblique");
    EXPECT_NEAR(phrase->gauche(), MARGE, 0.5);
    ASSERT_NE(ligne(p, "la suite"), nullptr);
    EXPECT_NEAR(ligne(p, "la suite")->gauche(), MARGE, 0.5);

    const auto* droite = ligne(p, "A droite");
    ASSERT_NE(droite, nullptr);
    EXPECT_NEAR(droite->mots[0].taille, 24, 0.1);
    EXPECT_NEAR(droite->droite(), p.largeur - MARGE, 0.5);

    // The space before adds to the usual gap between two paragraphs.
    auto base = [&](const char* t) { return test::ligne_de_base(ligne(p, t)->mots[0]); };
    // Only P2 has 40 points before it, so the P1→P2 gap exceeds the P2→P3 gap by exactly 40.
    EXPECT_NEAR((base("P1") - base("P2")) - (base("P2") - base("P3")), 40, 0.1);
    EXPECT_NE(ligne(p, "<b>x</b> & <br/>"), nullptr);
}

TEST_F(Document, TexteCoupeAuxEspacesEtPagesAutomatiques) {
    std::string long_texte;
    for (int i = 0; i < 60; ++i)
        long_texte += "mot" + std::to_string(i) + " ";
    doc.ajouter(Paragraphe{{{long_texte}}, {}});
    // A 200-character word cannot fit a line, so it must be broken mid-word. The 120 short
    // paragraphs, with 4 points between them, force extra pages.
    doc.ajouter(Paragraphe{{{std::string(200, 'x')}}, {}});  // wider than the line
    for (int i = 0; i < 120; ++i) {
        doc.ajouter(pdf::Espace{4});
        doc.ajouter(Paragraphe{{{"ligne " + std::to_string(i)}}, {}});
    }
    doc.construire();

    auto pages = test::lire_pdf(chemin());
    ASSERT_GE(pages.size(), 2u);
    int attendu = 0;
    std::size_t x = 0;
    for (const auto& p : pages) {
        for (const auto& m : p.mots) {
            // Every word on every page must lie within the margins. The vertical bounds allow 3
            // points for ascent and descent.
            EXPECT_GE(m.gauche, MARGE - 0.5) << m.texte;
            EXPECT_LE(m.droite, p.largeur - MARGE + 0.5) << m.texte;
            EXPECT_GE(m.bas, MARGE - 3) << m.texte;
            EXPECT_LE(m.haut, p.hauteur - MARGE + 3) << m.texte;
        }
        for (const auto& l : p.lignes) {
            if (l.mots[0].texte == "ligne") {
                EXPECT_EQ(mots_de(l), "ligne " + std::to_string(attendu++));
            }
            // The lengths of the pieces starting with 'x' must add up to 200, which proves the
            // long word is split but whole.
            if (l.mots[0].texte[0] == 'x')
                x += l.mots[0].texte.size();
        }
    }
    EXPECT_EQ(attendu, 120);  // all of them, in order
    EXPECT_EQ(x, 200u);       // the long word, broken over lines, whole
    EXPECT_EQ(mots_de(pages[0].lignes[0]).substr(0, 9), "mot0 mot1");
    // The second line also starts with "mot", so the first line broke at a space, not inside a
    // word.
    EXPECT_EQ(pages[0].lignes[1].mots[0].texte.rfind("mot", 0), 0u);  // wrapped at a space
}

// Column widths, placement, heading rows repeated, styles over ranges, rows kept whole.
TEST_F(Document, TableauxLargeursPlacementEntetesEtStyles) {
    pdf::Tableau centre;
    centre.lignes = {{"a", "b"}};
    // The columns total 250 points. With no placement given, the table is centred, so its left
    // edge is (largeur - 250) / 2.
    centre.largeurs = {100, 150};
    doc.ajouter(centre);

    pdf::Tableau t;
    t.lignes = {{"Titre 1", "Titre 2"}, {"Sous-titre", "S"}};
    for (int i = 0; i < 60; ++i)
        t.lignes.push_back(
            {"r" + std::to_string(i), "une cellule assez longue pour aller à la ligne"});
    t.largeurs = {80, 120};
    t.placement = pdf::Placement::gauche;
    t.lignes_entete = 2;
    // As the assertions read them, ranges are {first column, first row, last column, last row},
    // with -1 meaning the last one. Here rows 0 and 1 take Courier-Bold, column 1 is right-aligned
    // from row 2 down, and column 0 alternates red and green from row 2.
    t.styles = {CommandeStyle::fond({0, 0, -1, 0}, pdf::Couleur::hex(0x336699)),
                CommandeStyle::couleur_texte({0, 0, -1, 0}, pdf::couleurs::blanc),
                CommandeStyle::police_de({0, 0, -1, 1}, "Courier-Bold"),
                CommandeStyle::aligner({1, 2, 1, -1}, Alignement::droite),
                CommandeStyle::fonds_alternes(
                    {0, 2, 0, -1}, {pdf::Couleur::hex(0xFF0000), pdf::Couleur::hex(0x00FF00)}),
                CommandeStyle::cadre({0, 0, -1, -1}, 1, pdf::couleurs::noir),
                CommandeStyle::taille({0, 2, -1, -1}, 9)};
    doc.ajouter(t);
    doc.construire();

    auto pages = test::lire_pdf(chemin());
    ASSERT_GE(pages.size(), 2u);
    const double largeur = pages[0].largeur;
    // Default placement: centred between the margins.
    const auto* ab = ligne(pages[0], "a b");
    ASSERT_NE(ab, nullptr);
    // The 6-point inset is where the tests expect text to start inside each cell; "b" starts one
    // 100-point column further.
    EXPECT_NEAR(ab->mots[0].gauche, (largeur - 250) / 2 + 6, 0.5);
    EXPECT_NEAR(ab->mots[1].gauche, (largeur - 250) / 2 + 100 + 6, 0.5);

    int lignes_vues = 0;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const auto& p = pages[n];
        // Every page the table is on opens with its two heading rows, in their font.
        const auto* t1 = ligne(p, "Titre 1 Titre 2");
        const auto* t2 = ligne(p, "Sous-titre S");
        ASSERT_TRUE(t1 && t2) << "page " << n + 1;
        EXPECT_EQ(t1->mots[0].police, "Courier-Bold");
        EXPECT_NEAR(t1->gauche(), MARGE + 6, 0.5);
        EXPECT_GT(test::ligne_de_base(t1->mots[0]), test::ligne_de_base(t2->mots[0]));
        auto rendu = test::rendre_page(chemin(), static_cast<int>(n), 72);
        auto fond = rendu.au_point(MARGE + 3, test::ligne_de_base(t1->mots[0]) - 2);
        // At 72 dpi one pixel is one point, so the heading fill 2 points below the baseline must
        // be exactly 0x336699.
        EXPECT_EQ((std::array{fond.r, fond.g, fond.b}), (std::array{0x33, 0x66, 0x99}));

        for (const auto& l : p.lignes) {
            // Lines starting past the 80-point first column, other than "S" and the centred "a b"
            // line, are pieces of the long cell. They must end 6 points inside the 200-point table
            // edge.
            if (l.gauche() > MARGE + 80 && l.mots[0].texte != "S" && &l != ab) {
                // The long cell wraps within its 120 pt column, right-aligned.
                EXPECT_NEAR(l.droite(), MARGE + 200 - 6, 0.5) << mots_de(l);
                continue;
            }
            // Only the row labels r0..r59 pass: 'r' plus at most two digits.
            if (l.mots[0].texte[0] != 'r' || l.mots[0].texte.size() > 3)
                continue;
            int r = std::stoi(l.mots[0].texte.substr(1));
            EXPECT_EQ(r, lignes_vues++);
            EXPECT_NEAR(l.mots[0].taille, 9, 0.1);
            auto c = rendu.au_point(MARGE + 3, test::ligne_de_base(l.mots[0]) + 3);
            // Row label r0 is table row 2, the first of the alternation, so even labels sit on red
            // and odd labels on green.
            EXPECT_EQ(r % 2 == 0 ? c.r : c.g, 255) << "r" << r;
            EXPECT_EQ(r % 2 == 0 ? c.g : c.r, 0) << "r" << r;
        }
    }
    // All 60 rows appear once and in order across the pages.
    EXPECT_EQ(lignes_vues, 60);
}

// A heading is not left alone at the foot of a page: it moves on with its table.
TEST_F(Document, TitreGardeAvecCeQuiSuit) {
    // Fill the page nearly to its foot.
    const double libre = pdf::A4_HAUTEUR - 2 * MARGE;
    // The spacer of free height minus 55 leaves room for the heading alone but not for the heading
    // with the table's first rows, so the heading must move to the next page.
    doc.ajouter(pdf::Espace{0});
    doc.ajouter(Paragraphe{{{"haut"}}, {}});
    doc.ajouter(pdf::Espace{libre - 15 - 40});
    doc.ajouter(Paragraphe{{{"Section"}}, {StyleBase::titre2, {}, {}, {}}});
    pdf::Tableau t;
    t.lignes = {{"entête"}, {"valeur"}};
    t.lignes_entete = 1;
    doc.ajouter(t);
    doc.construire();

    auto pages = test::lire_pdf(chemin());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(ligne(pages[0], "Section"), nullptr);
    ASSERT_NE(ligne(pages[1], "Section"), nullptr);
    // Once moved, the heading is the first thing on page 2, at its top margin.
    EXPECT_NEAR(ligne(pages[1], "Section")->mots[0].haut, pages[1].hauteur - MARGE, 4);
    EXPECT_NE(ligne(pages[1], "entête"), nullptr);
}

}  // namespace
